/*
 * Runs one conversion through the engine and turns what the engine writes back into a
 * ConversionOutcome value. ConvertGraphicsFile builds the engine's mode bits and, when an observer
 * is given, an EngineCall describing the call. It then picks one of four engine entries according
 * to which held folders apply and the thread count, and passes that entry to CallEngine.
 * CallEngine lets an observer see the call or replace it with a planned reply, bounds the engine's
 * claimed message length, and hands the text to OutcomeOfEngine. OutcomeOfEngine is the only code
 * here that matches engine texts.
 */
#include "convert/convert_graphics_file.h"

#include "engine/include/pixmorph.h"
#include "engine/api/pixmorph_internal.h"
#include "support/folder_handle.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace ptgx {

ConversionOutcome OutcomeOfEngine(const QString& engineMessage, std::int32_t sideCode)
{
    struct Known {
        const char* text;
        EngineMessage kind;
    };
    // Any text not in this table leaves the outcome's default kind, Other.
    static constexpr std::array<Known, 5> known {{
        {PIXMORPH_MESSAGE_NO_ERROR, EngineMessage::NoError},
        {PIXMORPH_MESSAGE_UNSUPPORTED_OPTION, EngineMessage::UnsupportedOption},
        {PIXMORPH_MESSAGE_INPUT_FORMAT_NOT_SUPPORTED, EngineMessage::InputFormatNotSupported},
        {PIXMORPH_MESSAGE_OUTPUT_FORMAT_NOT_SUPPORTED, EngineMessage::OutputFormatNotSupported},
        {PIXMORPH_MESSAGE_INVALID_BITS_PER_PIXEL, EngineMessage::InvalidBitsPerPixel},
    }};
    ConversionOutcome outcome;
    // The report text always gets a point, e.g. "Input file format not supported" becomes "Input
    // file format not supported.".
    outcome.message = engineMessage + u'.';
    // Only 1 and -1 carry a side; any other code, such as 0 or 2, gives None.
    outcome.side = sideCode == 1 ? FailedSide::Read : sideCode == -1 ? FailedSide::Write : FailedSide::None;
    for (const Known& k : known)
        if (engineMessage == QLatin1String(k.text))
            outcome.kind = k.kind;
    return outcome;
}

ConversionOutcome CallEngine(const EngineCall& call, EngineCallObserver* observer, const EngineEntry& entry)
{
    if (observer) {
        observer->engineCallStarting(call);
        // A planned reply skips the engine entirely, yet afterEngineCall still runs, so observers
        // see a finished call either way.
        if (const std::optional<ConversionOutcome> planned = observer->replyInstead(call)) {
            observer->afterEngineCall(call.inputPath, call.outputPath, *planned);
            return *planned;
        }
    }
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    const std::int32_t written = entry(buffer.data(), &side);
    // The engine promises a length within the buffer; never read past it or past
    // its terminating zero whatever it says.
    const auto limit = static_cast<std::int32_t>(buffer.size() - 1);
    // A negative claim gives length 0 and an empty message; a claim at or above the capacity is
    // cut to capacity minus one, leaving the zero-filled last byte untouched.
    const std::int32_t length = std::clamp(written, 0, limit);
    // The text ends at the first zero byte inside the claimed length, so a claim longer than the
    // real message adds no trailing zeros.
    const auto* end = std::find(buffer.data(), buffer.data() + length, '\0');
    const ConversionOutcome outcome =
        OutcomeOfEngine(QString::fromUtf8(buffer.data(), end - buffer.data()), side);
    if (observer)
        observer->afterEngineCall(call.inputPath, call.outputPath, outcome);
    return outcome;
}

ConversionOutcome ConvertGraphicsFile(const QByteArray& inputPath, const QByteArray& outputPath, int quality,
    ReplaceRule rule, EngineCallObserver* observer, int engineThreads, const FolderHandle* outputFolder,
    bool keepInputTime, const FolderHandle* inputFolder)
{
    const int mode = (rule == ReplaceRule::NoReplace ? PIXMORPH_MODE_NO_REPLACE : 0)
        | (keepInputTime ? PIXMORPH_MODE_KEEP_INPUT_TIME : 0);
    EngineCall call;
    if (observer)
        call = {QString::fromUtf8(inputPath), QString::fromUtf8(outputPath), quality, mode, true, engineThreads};
    // The folder route is used only when the output lies directly in the held folder, meaning
    // nameOf yields a name; otherwise the plain path is used.
    const std::optional<QByteArray> name = outputFolder ? outputFolder->nameOf(outputPath) : std::nullopt;
    // A folder of the output tree is made only now, as its first file goes in.
    const int folderFd = name ? outputFolder->descriptor() : -1;
    // When the folder cannot be made, the engine is not called and the observer sees nothing; the
    // failure counts as a write failure with the system's error text.
    if (name && folderFd < 0)
        return ConversionOutcome::failure(FailedSide::Write,
            QStringLiteral("Cannot create the output folder: %1.")
                .arg(QString::fromLocal8Bit(std::strerror(outputFolder->makeError()))));
    const std::optional<QByteArray> inputName =
        inputFolder && name ? inputFolder->nameOf(inputPath) : std::nullopt;
    return CallEngine(call, observer, [&](char* message, std::int32_t* side) {
        // Quality is narrowed to 16 bits and sign-extended back, so values in the usual range,
        // e.g. 90, pass unchanged.
        const auto engineQuality = static_cast<std::int32_t>(static_cast<std::int16_t>(quality));
        if (inputName)
            return pixmorph_internal_convert_from_at(inputFolder->descriptor(), inputName->constData(), folderFd,
                name->constData(), engineQuality, mode, engineThreads, message, side);
        if (name)
            return pixmorph_internal_convert_at(inputPath.constData(), folderFd,
                name->constData(), engineQuality, mode, engineThreads, message, side);
        // Only the no-folder route depends on the thread count: more than one thread uses the
        // threaded entry, one thread or fewer uses convert_graphics_file_2.
        return engineThreads > 1
            ? pixmorph_internal_convert(inputPath.constData(), outputPath.constData(), engineQuality, mode,
                engineThreads, message, side)
            : convert_graphics_file_2("", inputPath.constData(), "", outputPath.constData(), 0, engineQuality, 0,
                mode, message, side);
    });
}

ConversionOutcome ConvertGraphicsFile(const QString& inputPath, const QString& outputPath, int quality,
    ReplaceRule rule, EngineCallObserver* observer)
{
    // The other parameters take their defaults: one engine thread, no held folders, and the input
    // time not kept.
    return ConvertGraphicsFile(inputPath.toUtf8(), outputPath.toUtf8(), quality, rule, observer);
}

} // namespace ptgx
