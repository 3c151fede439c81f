#include "convert/convert_graphics_file.h"

#include "engine/pixmorph.h"
#include "engine/pixmorph_internal.h"
#include "support/folder_handle.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <optional>

namespace ptgx {

ConversionOutcome OutcomeOfEngine(const QString& engineMessage, std::int32_t sideCode)
{
    struct Known {
        const char* text;
        EngineMessage kind;
    };
    static constexpr std::array<Known, 5> known {{
        {"No Error", EngineMessage::NoError},
        {"Unsupported file format option", EngineMessage::UnsupportedOption},
        {"Input file format not supported", EngineMessage::InputFormatNotSupported},
        {"Output file format not supported", EngineMessage::OutputFormatNotSupported},
        {"Invalid bits per pixel for this file format", EngineMessage::InvalidBitsPerPixel},
    }};
    ConversionOutcome outcome;
    outcome.message = engineMessage + u'.';
    outcome.side = sideCode == 1 ? FailedSide::Read : sideCode == -1 ? FailedSide::Write : FailedSide::None;
    for (const Known& k : known)
        if (engineMessage == QLatin1String(k.text))
            outcome.kind = k.kind;
    return outcome;
}

ConversionOutcome ConvertGraphicsFile(const QByteArray& inputPath, const QByteArray& outputPath, int quality,
    ReplaceRule rule, EngineCallObserver* observer, const FolderHandle* outputFolder)
{
    const int mode = rule == ReplaceRule::NoReplace ? PIXMORPH_MODE_NO_REPLACE : 0;
    EngineCall call;
    if (observer) {
        call = {QString::fromUtf8(inputPath), QString::fromUtf8(outputPath), quality, mode};
        observer->engineCallStarting(call);
    }

    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    const auto engineQuality = static_cast<std::int32_t>(static_cast<std::int16_t>(quality));
    const std::optional<QByteArray> name = outputFolder ? outputFolder->nameOf(outputPath) : std::nullopt;
    const std::int32_t written = name
        ? pixmorph_internal_convert_at(inputPath.constData(), outputFolder->descriptor(), name->constData(),
            engineQuality, mode, buffer.data(), &side)
        : convert_graphics_file_2("", inputPath.constData(), "", outputPath.constData(), 0, engineQuality, 0,
            mode, buffer.data(), &side);

    // The engine promises a length within the buffer; never read past it or past
    // its terminating zero whatever it says.
    const auto limit = static_cast<std::int32_t>(buffer.size() - 1);
    const std::int32_t length = std::clamp(written, 0, limit);
    const auto* end = std::find(buffer.data(), buffer.data() + length, '\0');
    const ConversionOutcome outcome =
        OutcomeOfEngine(QString::fromUtf8(buffer.data(), end - buffer.data()), side);

    if (observer)
        observer->afterEngineCall(call.inputPath, call.outputPath, outcome);
    return outcome;
}

ConversionOutcome ConvertGraphicsFile(const QString& inputPath, const QString& outputPath, int quality,
    ReplaceRule rule, EngineCallObserver* observer)
{
    return ConvertGraphicsFile(inputPath.toUtf8(), outputPath.toUtf8(), quality, rule, observer);
}

} // namespace ptgx
