// WebP encoder over libwebp: lossy at the run's quality, alpha kept (coded losslessly),
// the ICC profile, EXIF and XMP in their chunks (WebP has no place for IPTC). libwebp
// codes a whole picture at once, so the rows are gathered first; the gathered rows,
// the picture libwebp makes of them and its coded output are counted before each is
// allocated.
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>
#include <string>

#include "base/error.h"
#include "rows/gathered_image_sink.h"
#include "base/messages.h"
#include "formats/quality_scales.h"
#include "formats/webp/webp_codec.h"

namespace pixmorph {
namespace {

constexpr uint32_t kMaxWebpSide = WEBP_MAX_DIMENSION;

[[noreturn]] void failEncoding(const char* what) {
  failWrite(std::string("Cannot write WEBP file: ") + what);
}

const char* encodingErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return messages::kOutOfMemory;
    case VP8_ENC_ERROR_BAD_DIMENSION: return messages::kTooLarge;
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "partition too large";
    default: return "encoder failed";
  }
}

class WebpWriter final : public GatheredImageSink {
 public:
  WebpWriter(int quality, MemoryBudget& budget) : GatheredImageSink(budget), quality_(quality) {}

  void begin(const ImageInfo& image, FILE* out) override {
    if (image.width > kMaxWebpSide || image.height > kMaxWebpSide)
      failWrite("Image too large for WEBP (at most 16383 pixels a side)");
    GatheredImageSink::begin(image, out);
  }
  void finish() override;

 private:
  int quality_;
};

void WebpWriter::finish() {
  const WebpSettings settings = webpSettings(quality_);
  WebPConfig config;
  if (!WebPConfigInit(&config)) failEncoding("encoder failed");
  config.quality = settings.quality;
  config.method = settings.method;
  config.thread_level = 0;

  const uint64_t pixels = uint64_t{image_.width} * image_.height;
  const bool alpha = image_.layout == PixelLayout::Rgba8;
  // The picture as YUV 4:2:0 (plus alpha), the encoder's per-macroblock state, and
  // the coded bytes, which at the highest qualities approach the size of the planes.
  MemoryHold encoderHold(budget_,
                         pixels * 3 / 2 + (alpha ? 2 * pixels : 0) + pixels * 2 + (4u << 20));
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) failEncoding("encoder failed");
  std::unique_ptr<WebPPicture, decltype(&WebPPictureFree)> pictureOwner(&picture, &WebPPictureFree);
  picture.width = static_cast<int>(image_.width);
  picture.height = static_cast<int>(image_.height);
  const int stride = static_cast<int>(image_.rowBytes());
  const int imported = alpha ? WebPPictureImportRGBA(&picture, rows_.data(), stride)
                       : image_.layout == PixelLayout::Bgr8
                           ? WebPPictureImportBGR(&picture, rows_.data(), stride)
                           : WebPPictureImportRGB(&picture, rows_.data(), stride);
  if (!imported) failEncoding(messages::kOutOfMemory);
  releaseRows();

  WebPMemoryWriter coded;
  WebPMemoryWriterInit(&coded);
  std::unique_ptr<WebPMemoryWriter, decltype(&WebPMemoryWriterClear)> codedOwner(
      &coded, &WebPMemoryWriterClear);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &coded;
  if (!WebPEncode(&config, &picture)) failEncoding(encodingErrorText(picture.error_code));
  pictureOwner.reset();

  WebPData assembled{coded.mem, coded.size};
  std::unique_ptr<WebPData, decltype(&WebPDataClear)> assembledOwner(nullptr, &WebPDataClear);
  WebPData muxed{};
  if (!image_.icc.empty() || !image_.exif.empty() || !image_.xmp.empty()) {
    std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxNew(), &WebPMuxDelete);
    if (!mux || WebPMuxSetImage(mux.get(), &assembled, 0) != WEBP_MUX_OK)
      failEncoding(messages::kOutOfMemory);
    auto setChunk = [&](const char* name, const std::vector<uint8_t>& bytes) {
      const WebPData data{bytes.data(), bytes.size()};
      return bytes.empty() || WebPMuxSetChunk(mux.get(), name, &data, 1) == WEBP_MUX_OK;
    };
    if (!setChunk("ICCP", image_.icc) || !setChunk("EXIF", image_.exif) ||
        !setChunk("XMP ", image_.xmp) || WebPMuxAssemble(mux.get(), &muxed) != WEBP_MUX_OK)
      failEncoding(messages::kOutOfMemory);
    assembledOwner.reset(&muxed);
    assembled = muxed;
  }
  writeCoded(assembled.bytes, assembled.size);
}

}  // namespace

std::unique_ptr<RowSink> makeWebpWriter(int quality, MemoryBudget& budget) {
  return std::make_unique<WebpWriter>(quality, budget);
}

}  // namespace pixmorph
