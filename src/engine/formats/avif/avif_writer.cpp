// AVIF encoder over libavif and its AV1 encoder (libaom in Debian): YUV 4:2:0 below quality
// 90 and 4:4:4 from it, 10 bits for 16-bit images and 8 for the rest, at the quantizer the
// run's quality maps to; alpha coded losslessly; the colour said by CICP codes (sRGB's, or
// the input's own) or the ICC profile; EXIF and XMP in their items. The encoder codes a
// whole picture, so the rows are gathered first; they, the YUV planes and the encoder's
// frames are counted before each is allocated.
#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/error.h"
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
  // 16-bit samples are coded in 10 bits; everything else in 8.
  PixelLayout targetLayout(const ImageInfo& source) const override {
    if (is16Bit(source.layout))
      return hasAlpha(source.layout) ? PixelLayout::Rgba16 : PixelLayout::Rgb16;
    return GatheredImageSink::targetLayout(source);
  }
  void finish() override;

 private:
  int quality_;
};

void AvifWriter::finish() {
  const bool alpha = hasAlpha(image_.layout);
  const bool deep = is16Bit(image_.layout);
  // Colour is kept whole from quality 90, as the JPG writer does; halved both ways below.
  const bool fullChroma = std::clamp(quality_, 1, 100) >= 90;
  const uint64_t pixels = uint64_t{image_.width} * image_.height;
  const uint64_t sampleBytes = deep ? 2 : 1;
  // The YUV planes and alpha; the encoder's source copy, reference frames and analysis
  // buffers (libaom holds several frames' worth); the coded bytes.
  const uint64_t planeSamples = (fullChroma ? 3 * pixels : pixels * 3 / 2) + (alpha ? pixels : 0);
  MemoryHold encoderHold(budget_,
                         sampleBytes * (planeSamples + 6 * pixels) + (8u << 20));
  std::unique_ptr<avifImage, decltype(&avifImageDestroy)> image(
      avifImageCreate(image_.width, image_.height, deep ? 10 : 8,
                      fullChroma ? AVIF_PIXEL_FORMAT_YUV444 : AVIF_PIXEL_FORMAT_YUV420),
      &avifImageDestroy);
  if (!image) failWrite(messages::kOutOfMemory);
  // The colour as CICP codes: the input's own where it gave only those (the profile made
  // for them then stays out), else sRGB's where no profile says otherwise; the matrix is
  // BT.601's, which the YUV conversion below uses.
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  image->yuvRange = AVIF_RANGE_FULL;
  if (image_.cicp.specified()) {
    image->colorPrimaries = image_.cicp.primaries;
    image->transferCharacteristics = image_.cicp.transfer;
  } else if (image_.icc.empty()) {
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  } else {
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_UNSPECIFIED;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED;
    avifImageSetProfileICC(image.get(), image_.icc.data(), image_.icc.size());
  }
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format = alpha                                ? AVIF_RGB_FORMAT_RGBA
               : image_.layout == PixelLayout::Bgr8 ? AVIF_RGB_FORMAT_BGR
                                                    : AVIF_RGB_FORMAT_RGB;
  rgb.depth = deep ? 16 : 8;
  rgb.pixels = rows_.data();
  rgb.rowBytes = static_cast<uint32_t>(image_.rowBytes());
  avifResult result = avifImageRGBToYUV(image.get(), &rgb);
  if (result != AVIF_RESULT_OK) failEncoding(result);
  releaseRows();
  if (!image_.exif.empty())
    avifImageSetMetadataExif(image.get(), image_.exif.data(), image_.exif.size());
  if (!image_.xmp.empty())
    avifImageSetMetadataXMP(image.get(), image_.xmp.data(), image_.xmp.size());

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
