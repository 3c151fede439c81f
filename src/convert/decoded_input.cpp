#include "convert/decoded_input.h"

#include "engine/pixmorph_internal.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ptgx {

namespace {

QString MessageText(const std::array<char, PIXMORPH_MESSAGE_CAPACITY>& buffer, std::int32_t written)
{
    const std::int32_t length = std::clamp(written, 0, static_cast<std::int32_t>(buffer.size() - 1));
    const auto* end = std::find(buffer.data(), buffer.data() + length, '\0');
    return QString::fromUtf8(buffer.data(), end - buffer.data());
}

} // namespace

void DecodedInput::Release::operator()(pixmorph_decoded* decoded) const
{
    pixmorph_internal_release(decoded);
}

DecodedInput::DecodedInput(
    QByteArray inputPath, EngineCallObserver* observer, std::function<void()> decodingEnded)
    : inputPath_(std::move(inputPath)), observer_(observer), decodingEnded_(std::move(decodingEnded))
{ }

DecodedInput::~DecodedInput() = default;

void DecodedInput::decode()
{
    if (observer_)
        observer_->decodeStarting(QString::fromUtf8(inputPath_));
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    decoded_.reset(pixmorph_internal_decode(inputPath_.constData(), buffer.data(), &side));
    decodedWithoutError_.store(
        decoded_ && OutcomeOfEngine(QString::fromUtf8(buffer.data()), side).succeeded(),
        std::memory_order_release);
    if (decodingEnded_)
        decodingEnded_();
}

ConversionOutcome DecodedInput::convert(const QByteArray& outputPath, int quality, ReplaceRule rule)
{
    std::call_once(decodeOnce_, [this] { decode(); });
    // Without a handle (no memory even for that) the file is converted on its own.
    if (!decoded_)
        return ConvertGraphicsFile(inputPath_, outputPath, quality, rule, observer_);

    const int mode = rule == ReplaceRule::NoReplace ? PIXMORPH_MODE_NO_REPLACE : 0;
    EngineCall call;
    if (observer_) {
        call = {QString::fromUtf8(inputPath_), QString::fromUtf8(outputPath), quality, mode, false};
        observer_->engineCallStarting(call);
    }
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    const std::int32_t written = pixmorph_internal_encode(decoded_.get(), outputPath.constData(),
        static_cast<std::int32_t>(static_cast<std::int16_t>(quality)), mode, buffer.data(), &side);
    const ConversionOutcome outcome = OutcomeOfEngine(MessageText(buffer, written), side);
    if (observer_)
        observer_->afterEngineCall(call.inputPath, call.outputPath, outcome);
    return outcome;
}

} // namespace ptgx
