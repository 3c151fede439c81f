#include "convert/convert_graphics_file.h"

#include "engine/pixmorph.h"

#include <QByteArray>
#include <algorithm>
#include <array>

namespace ptgx {

ConversionOutcome ConvertGraphicsFile(const QString& inputPath, const QString& outputPath,
                                      int quality, int mode, EngineCallObserver* observer)
{
    if (observer)
        observer->beforeEngineCall(inputPath, outputPath);

    const QByteArray input = inputPath.toUtf8();
    const QByteArray output = outputPath.toUtf8();
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer{};
    std::int32_t side = 0;
    const std::int32_t written =
        convert_graphics_file_2("", input.constData(), "", output.constData(), 0,
                                static_cast<std::int32_t>(static_cast<std::int16_t>(quality)), 0,
                                mode, buffer.data(), &side);

    // The engine promises a length within the buffer; never read past it or past
    // its terminating zero whatever it says.
    const auto limit = static_cast<std::int32_t>(buffer.size() - 1);
    const std::int32_t length = std::clamp(written, 0, limit);
    const auto* end = std::find(buffer.data(), buffer.data() + length, '\0');
    ConversionOutcome outcome;
    outcome.message = QString::fromUtf8(buffer.data(), end - buffer.data()) + u'.';
    outcome.errorSide = side;

    if (observer)
        observer->afterEngineCall(inputPath, outputPath, outcome);
    return outcome;
}

} // namespace ptgx
