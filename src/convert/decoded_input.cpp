/*
 * Decodes one input file once and encodes several outputs from it on any calling thread. The first
 * convert call opens the engine handle under a once-flag. The caller that wins the decoding claim
 * then finishes the decoding before encoding its own output, while other callers encode from the
 * shared handle. When no handle can be opened, each output falls back to a standalone conversion
 * of the file.
 */
#include "convert/decoded_input.h"

#include "engine/api/pixmorph_internal.h"
#include "support/folder_handle.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace ptgx {

void DecodedInput::Release::operator()(pixmorph_decoded* decoded) const
{
    // Frees the engine handle when decoded_ is reset or destroyed.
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
    // Any message or side the open call writes is not used; only whether a handle came back
    // matters.
    std::array<char, PIXMORPH_MESSAGE_CAPACITY> buffer {};
    std::int32_t side = 0;
    decoded_.reset(pixmorph_internal_open(inputPath_.constData(), buffer.data(), &side));
}

void DecodedInput::finishDecoding()
{
    // No observer is passed, so observers never see the decoding as an engine call; they got
    // decodeStarting instead.
    const ConversionOutcome decoded = CallEngine({}, nullptr, [this](char* message, std::int32_t* side) {
        return pixmorph_internal_finish_decoding(decoded_.get(), message, side);
    });
    // Release pairs with the acquire load in decodedWithoutError, so a thread that sees true also
    // sees the decoding's effects.
    decodedWithoutError_.store(decoded.succeeded(), std::memory_order_release);
    if (decodingEnded_)
        decodingEnded_();
}

ConversionOutcome DecodedInput::convert(
    const QByteArray& outputPath, int quality, ReplaceRule rule, const FolderHandle* outputFolder)
{
    // Every caller waits here until the handle exists or has failed, so decoded_ is never read
    // half-set.
    std::call_once(openOnce_, [this] { open(); });
    // Without a handle (no memory even for that) the file is converted on its own.
    if (!decoded_) {
        // The exchange makes decodingEnded fire at most once even on this fallback path, where no
        // decoding happens.
        if (!decodingClaimed_.exchange(true) && decodingEnded_)
            decodingEnded_();
        // The fallback uses one engine thread and neither keeps the input time nor reads through
        // an input folder.
        return ConvertGraphicsFile(inputPath_, outputPath, quality, rule, observer_, 1, outputFolder);
    }
    // The first output decodes the image before encoding itself; the others meanwhile
    // encode what is decoded.
    if (!decodingClaimed_.exchange(true))
        finishDecoding();

    // The mode carries only the no-replace bit; this path has no keep-input-time option.
    const int mode = rule == ReplaceRule::NoReplace ? PIXMORPH_MODE_NO_REPLACE : 0;
    EngineCall call;
    if (observer_)
        call = {QString::fromUtf8(inputPath_), QString::fromUtf8(outputPath), quality, mode, false};
    const std::optional<QByteArray> name = outputFolder ? outputFolder->nameOf(outputPath) : std::nullopt;
    return CallEngine(call, observer_, [&](char* message, std::int32_t* side) {
        const auto engineQuality = static_cast<std::int32_t>(static_cast<std::int16_t>(quality));
        if (name)
            return pixmorph_internal_encode_at(
                decoded_.get(), outputFolder->descriptor(), name->constData(), engineQuality, mode, message, side);
        return pixmorph_internal_encode(decoded_.get(), outputPath.constData(), engineQuality, mode, message, side);
    });
}

} // namespace ptgx
