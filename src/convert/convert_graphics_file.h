#pragma once
// The one call of the conversion engine: converts one file and hands back what came of
// it as a value: which of the engine's known messages it was, the side that failed, and
// the text for the report (the engine's message with a point added, "No Error." on
// success). Nothing above this call looks at the message text to decide anything.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ptgx {

class FolderHandle;

inline const QString kNoErrorMessage = QStringLiteral("No Error.");

// The engine's messages that the run logic acts on; every other message is Other.
enum class EngineMessage {
    NoError,
    UnsupportedOption, // "Unsupported file format option"
    InputFormatNotSupported, // "Input file format not supported"
    OutputFormatNotSupported, // "Output file format not supported"
    InvalidBitsPerPixel, // "Invalid bits per pixel for this file format"
    Other,
};

// The side of a conversion that failed.
enum class FailedSide { None, Read, Write };

struct ConversionOutcome {
    EngineMessage kind = EngineMessage::Other;
    FailedSide side = FailedSide::None;
    QString message; // for the report: the engine's message followed by "."

    bool succeeded() const { return kind == EngineMessage::NoError; }

    static ConversionOutcome success() { return {EngineMessage::NoError, FailedSide::None, kNoErrorMessage}; }
    // A failure found around the engine call (the input vanished, the output is missing).
    static ConversionOutcome failure(FailedSide side, const QString& message)
    {
        return {EngineMessage::Other, side, message};
    }
};

// Turns the engine's message text (without the point) and side code (1 reading, -1
// writing, 0 otherwise) into an outcome. The one place that reads the engine's texts.
ConversionOutcome OutcomeOfEngine(const QString& engineMessage, std::int32_t sideCode);

// One engine call as an observer sees it. Paths are shown as text (see DisplayText).
struct EngineCall {
    QString inputPath;
    QString outputPath;
    int quality = 0;
    int mode = 0; // bits of pixmorph.h's mode argument
    bool decodes = true; // false: encoded from an input decoded once for several outputs
    int engineThreads = 1; // threads the engine may use for the call
};

// Sees every engine call from the thread that makes it; lets tests prove that
// calls overlap or hold a call open. May be called on several threads at once.
class EngineCallObserver {
public:
    virtual ~EngineCallObserver() = default;
    virtual void beforeEngineCall(const QString& /*inputPath*/, const QString& /*outputPath*/) { }
    virtual void afterEngineCall(
        const QString& /*inputPath*/, const QString& /*outputPath*/, const ConversionOutcome& /*outcome*/)
    { }
    // The whole call, before it starts; by default hands on to beforeEngineCall.
    virtual void engineCallStarting(const EngineCall& call)
    {
        beforeEngineCall(call.inputPath, call.outputPath);
    }
    // An input is decoded once for several outputs (see DecodedInput), before their calls.
    virtual void decodeStarting(const QString& /*inputPath*/) { }
    // A reply that stands for the engine's (tests plan what the engine says); when there
    // is one, the engine is not called. Asked after engineCallStarting.
    virtual std::optional<ConversionOutcome> replyInstead(const EngineCall& /*call*/) { return std::nullopt; }
};

// Whether a conversion may replace a file standing at its output path.
enum class ReplaceRule {
    MayReplace, // the run decided to replace (or was told to)
    NoReplace, // nothing stood there at the check: never replace what appears meanwhile
};

// One engine entry, observed: `entry` fills the engine's message buffer and side and
// returns the length it claims to have written. The one place that reads what the
// engine hands back.
using EngineEntry = std::function<std::int32_t(char* message, std::int32_t* side)>;
ConversionOutcome CallEngine(const EngineCall& call, EngineCallObserver* observer, const EngineEntry& entry);

// Paths go to the engine as the bytes the file system uses. Thread-safe: different
// files may be converted at the same time. `engineThreads`: how many threads the engine
// may use for this conversion (a large PNG is compressed on several); the output is the
// same image whatever the count. An output directly in `outputFolder`, a folder held by
// the run, is placed through its descriptor (see FolderHandle); an input directly in
// `inputFolder` is read through its descriptor. With `keepInputTime` the output has the
// input's modification time from the moment it bears its name.
ConversionOutcome ConvertGraphicsFile(const QByteArray& inputPath, const QByteArray& outputPath, int quality,
    ReplaceRule rule = ReplaceRule::MayReplace, EngineCallObserver* observer = nullptr,
    int engineThreads = 1, const FolderHandle* outputFolder = nullptr, bool keepInputTime = false,
    const FolderHandle* inputFolder = nullptr);
// The same for paths given as text (UTF-8 on the way to the engine).
ConversionOutcome ConvertGraphicsFile(const QString& inputPath, const QString& outputPath, int quality,
    ReplaceRule rule = ReplaceRule::MayReplace, EngineCallObserver* observer = nullptr);

} // namespace ptgx
