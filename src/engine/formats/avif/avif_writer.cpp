// AVIF encoder over libavif and its AV1 encoder (libaom in Debian): 8-bit YUV 4:2:0 at the
// quantizer the run's quality maps to, alpha coded losslessly, the ICC profile and EXIF
// (saying the pixels are upright) in their items. The encoder codes a whole picture, so
// the rows are gathered first; they, the YUV planes and the encoder's frames are counted
// before each is allocated.
#include <avif/avif.h>

#include <memory>
#include <string>

#include "base/error.h"
#include "formats/shared/exif.h"
#include "rows/gathered_image_sink.h"
#include "base/messages.h"
#include "formats/quality_scales.h"
#include "formats/avif/avif_codec.h"

namespace pixmorph {
namespace {

[[noreturn]] void failEncoding(avifResult result) {
  if (result == AVIF_RESULT_OUT_OF_MEMORY) failWrite(messages::kOutOfMemory);
  failWrite(std::string("Cannot write AVIF file: ") + avifResultToString(result));
}

class AvifWriter final : public GatheredImageSink {
 public:
  AvifWriter(int quality, MemoryBudget& budget) : GatheredImageSink(budget), quality_(quality) {}
  void finish() override;

 private:
  int quality_;
};

void AvifWriter::finish() {
  const bool alpha = image_.layout == PixelLayout::Rgba8;
  const uint64_t pixels = uint64_t{image_.width} * image_.height;
  // The YUV 4:2:0 planes and alpha; the encoder's source copy, reference frames and
  // analysis buffers (libaom holds several frames' worth); the coded bytes.
  MemoryHold encoderHold(budget_, pixels * 3 / 2 + (alpha ? pixels : 0) + 6 * pixels + (8u << 20));
  std::unique_ptr<avifImage, decltype(&avifImageDestroy)> image(
      avifImageCreate(image_.width, image_.height, 8, AVIF_PIXEL_FORMAT_YUV420), &avifImageDestroy);
  if (!image) failWrite(messages::kOutOfMemory);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format = alpha                                ? AVIF_RGB_FORMAT_RGBA
               : image_.layout == PixelLayout::Bgr8 ? AVIF_RGB_FORMAT_BGR
                                                    : AVIF_RGB_FORMAT_RGB;
  rgb.depth = 8;
  rgb.pixels = rows_.data();
  rgb.rowBytes = static_cast<uint32_t>(image_.rowBytes());
  avifResult result = avifImageRGBToYUV(image.get(), &rgb);
  if (result != AVIF_RESULT_OK) failEncoding(result);
  releaseRows();
  if (!image_.icc.empty())
    avifImageSetProfileICC(image.get(), image_.icc.data(), image_.icc.size());
  if (!image_.exif.empty()) {
    const std::vector<uint8_t> exif = exifWithUprightOrientation(image_.exif);
    avifImageSetMetadataExif(image.get(), exif.data(), exif.size());
  }

  const AvifSettings settings = avifSettings(quality_);
  std::unique_ptr<avifEncoder, decltype(&avifEncoderDestroy)> encoder(avifEncoderCreate(),
                                                                      &avifEncoderDestroy);
  if (!encoder) failWrite(messages::kOutOfMemory);
  encoder->maxThreads = 1;
  encoder->speed = settings.speed;
  encoder->minQuantizer = encoder->maxQuantizer = settings.quantizer;
  encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
  avifRWData coded = AVIF_DATA_EMPTY;
  std::unique_ptr<avifRWData, decltype(&avifRWDataFree)> codedOwner(&coded, &avifRWDataFree);
  result = avifEncoderWrite(encoder.get(), image.get(), &coded);
  if (result != AVIF_RESULT_OK) failEncoding(result);
  writeCoded(coded.data, coded.size);
}

}  // namespace

std::unique_ptr<RowSink> makeAvifWriter(int quality, MemoryBudget& budget) {
  return std::make_unique<AvifWriter>(quality, budget);
}

}  // namespace pixmorph
