#pragma once
// One input file decoded once for the several outputs of a single-file run (its formats
// and its sweep of JPG qualities): every output is encoded from the decoded image, on
// whichever thread asks, exactly as a conversion of the file on its own would write it
// and report it.

#include "convert/convert_graphics_file.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

struct pixmorph_decoded;

namespace ptgx {

class DecodedInput {
public:
    // `decodingEnded` is called (on the decoding thread) once the decoding has ended.
    DecodedInput(QByteArray inputPath, EngineCallObserver* observer = nullptr,
        std::function<void()> decodingEnded = {});
    ~DecodedInput();
    DecodedInput(const DecodedInput&) = delete;
    DecodedInput& operator=(const DecodedInput&) = delete;

    // Writes `outputPath` from the input. The first call decodes the input; calls on
    // other threads meanwhile wait for it to be opened, then encode each part of the
    // image as it is decoded. Thread-safe.
    // An output directly in `outputFolder` is placed through its descriptor.
    ConversionOutcome convert(const QByteArray& outputPath, int quality, ReplaceRule rule,
        const FolderHandle* outputFolder = nullptr);

    // The decoding has ended and read the input: no output can fail on reading any more.
    bool decodedWithoutError() const { return decodedWithoutError_.load(std::memory_order_acquire); }

private:
    void open();
    void finishDecoding();

    struct Release {
        void operator()(pixmorph_decoded* decoded) const;
    };

    QByteArray inputPath_;
    EngineCallObserver* observer_;
    std::function<void()> decodingEnded_;
    std::once_flag openOnce_;
    std::atomic<bool> decodingClaimed_ {false};
    std::unique_ptr<pixmorph_decoded, Release> decoded_;
    std::atomic<bool> decodedWithoutError_ {false};
};

} // namespace ptgx
