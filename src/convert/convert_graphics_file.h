#pragma once
// The one call of the conversion engine: converts one file and hands back the
// engine's message with a point added ("No Error." on success) and the side that
// failed (1 reading, -1 writing, 0 otherwise).

#include <QString>
#include <cstdint>

namespace ptgx {

inline const QString kNoErrorMessage = QStringLiteral("No Error.");

struct ConversionOutcome {
    QString message;            // the engine's message followed by "."
    std::int32_t errorSide = 0; // 1 read failed, -1 write failed, 0 otherwise

    bool succeeded() const { return message == kNoErrorMessage; }
};

// Sees every engine call from the thread that makes it; lets tests prove that
// calls overlap or hold a call open. May be called on several threads at once.
class EngineCallObserver {
public:
    virtual ~EngineCallObserver() = default;
    virtual void beforeEngineCall(const QString& inputPath, const QString& outputPath) = 0;
    virtual void afterEngineCall(const QString& inputPath, const QString& outputPath,
                                 const ConversionOutcome& outcome) = 0;
};

// Paths go to the engine as UTF-8. Thread-safe: different files may be converted
// at the same time. The mode is passed through (always 0 here).
ConversionOutcome ConvertGraphicsFile(const QString& inputPath, const QString& outputPath,
                                      int quality, int mode = 0,
                                      EngineCallObserver* observer = nullptr);

} // namespace ptgx
