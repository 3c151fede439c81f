#include "convert/decoded_input.h"

#include "engine/pixmorph_internal.h"
#include "support/folder_handle.h"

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

void DecodedInput::open()
{
    if (observer_)
        observer_->decodeStarting(QString::fromUtf8(inputPath_));
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    decoded_.reset(pixmorph_internal_open(inputPath_.constData(), buffer.data(), &side));
}

void DecodedInput::finishDecoding()
{
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    const std::int32_t written = pixmorph_internal_finish_decoding(decoded_.get(), buffer.data(), &side);
    decodedWithoutError_.store(
        OutcomeOfEngine(MessageText(buffer, written), side).succeeded(), std::memory_order_release);
    if (decodingEnded_)
        decodingEnded_();
}

ConversionOutcome DecodedInput::convert(
    const QByteArray& outputPath, int quality, ReplaceRule rule, const FolderHandle* outputFolder)
{
    std::call_once(openOnce_, [this] { open(); });
    // Without a handle (no memory even for that) the file is converted on its own.
    if (!decoded_) {
        if (!decodingClaimed_.exchange(true) && decodingEnded_)
            decodingEnded_();
        return ConvertGraphicsFile(inputPath_, outputPath, quality, rule, observer_, outputFolder);
    }
    // The first output decodes the image before encoding itself; the others meanwhile
    // encode what is decoded.
    if (!decodingClaimed_.exchange(true))
        finishDecoding();

    const int mode = rule == ReplaceRule::NoReplace ? PIXMORPH_MODE_NO_REPLACE : 0;
    EngineCall call;
    if (observer_) {
        call = {QString::fromUtf8(inputPath_), QString::fromUtf8(outputPath), quality, mode, false};
        observer_->engineCallStarting(call);
    }
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    const auto engineQuality = static_cast<std::int32_t>(static_cast<std::int16_t>(quality));
    const std::optional<QByteArray> name = outputFolder ? outputFolder->nameOf(outputPath) : std::nullopt;
    const std::int32_t written = name
        ? pixmorph_internal_encode_at(decoded_.get(), outputFolder->descriptor(), name->constData(),
            engineQuality, mode, buffer.data(), &side)
        : pixmorph_internal_encode(
            decoded_.get(), outputPath.constData(), engineQuality, mode, buffer.data(), &side);
    const ConversionOutcome outcome = OutcomeOfEngine(MessageText(buffer, written), side);
    if (observer_)
        observer_->afterEngineCall(call.inputPath, call.outputPath, outcome);
    return outcome;
}

} // namespace ptgx
