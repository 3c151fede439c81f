// AVIF decoder over libavif (AV1 by dav1d or libaom): the first frame, converted from YUV
// to RGB(A) whole, 8-bit or, for 10 and 12-bit images, 16-bit. The container's rotation
// and mirroring (irot, imir) are handed on as the matching EXIF orientation; the EXIF
// orientation itself is not applied, since those boxes are what AVIF readers follow. The
// file, the codec's planes and the RGB image are counted before they are allocated. Colour
// given only as CICP codes (an nclx box) is handed on with an equivalent ICC profile.
#include <avif/avif.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/checked.h"
#include "formats/shared/colour_profiles.h"
#include "base/error.h"
#include "formats/shared/exif_block.h"
#include "rows/held_image_source.h"
#include "memory/large_buffer.h"
#include "base/messages.h"
#include "formats/avif/avif_codec.h"
#include "input/whole_file.h"

namespace pixmorph {
namespace {

constexpr uint64_t kDecoderSlackBytes = 4u << 20;

[[noreturn]] void failAvif(avifResult result, const avifDecoder* decoder) {
  switch (result) {
    case AVIF_RESULT_TRUNCATED_DATA: failRead(messages::kTruncated);
    case AVIF_RESULT_OUT_OF_MEMORY: failRead(messages::kOutOfMemory);
    case AVIF_RESULT_INVALID_FTYP: failRead("Not a valid AVIF file");
    default: {
      std::string text = avifResultToString(result);
      if (decoder && decoder->diag.error[0]) text += std::string(": ") + decoder->diag.error;
      failRead("Invalid AVIF file: " + text);
    }
  }
}

// The EXIF orientation that shows what irot (anticlockwise quarter turns) and then imir
// (mode 0: top and bottom exchanged, 1: left and right) show.
int orientationOf(const avifImage& image) {
  const int turns = (image.transformFlags & AVIF_TRANSFORM_IROT) ? image.irot.angle & 3 : 0;
  const int mirror = (image.transformFlags & AVIF_TRANSFORM_IMIR) ? 1 + (image.imir.mode & 1) : 0;
  // [turns][none, top-bottom, left-right]
  static constexpr int kOrientation[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  return kOrientation[turns][mirror];
}

class AvifSource final : public HeldImageSource {
 public:
  AvifSource(InputFile& file, MemoryBudget& budget);
};

AvifSource::AvifSource(InputFile& file, MemoryBudget& budget) {
  const WholeFile whole(file, budget);

  std::unique_ptr<avifDecoder, decltype(&avifDecoderDestroy)> decoder(avifDecoderCreate(),
                                                                      &avifDecoderDestroy);
  if (!decoder) failRead(messages::kOutOfMemory);
  decoder->maxThreads = 1;
  decoder->imageSizeLimit = static_cast<uint32_t>(std::min<uint64_t>(kMaxCodecPixels, UINT32_MAX));
  decoder->imageDimensionLimit = kMaxCodecSide;
  avifResult result = avifDecoderSetIOMemory(decoder.get(), whole.data(), whole.size());
  if (result != AVIF_RESULT_OK) failAvif(result, decoder.get());
  result = avifDecoderParse(decoder.get());
  if (result != AVIF_RESULT_OK) failAvif(result, decoder.get());

  const avifImage& header = *decoder->image;
  checkImageSize(header.width, header.height, kMaxCodecSide);
  info_.width = header.width;
  info_.height = header.height;
  const bool wide = header.depth > 8;
  const bool alpha = decoder->alphaPresent;
  info_.layout = wide ? (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16)
                      : (alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
  info_.orientation = orientationOf(header);
  if (header.icc.size > 0 && header.icc.size <= kMaxMetadataBytes)
    info_.icc.assign(header.icc.data, header.icc.data + header.icc.size);
  if (header.exif.size > 0) info_.exif = tiffExif({header.exif.data, header.exif.size});
  if (header.xmp.size > 0 && header.xmp.size <= kMaxMetadataBytes)
    info_.xmp.assign(header.xmp.data, header.xmp.data + header.xmp.size);
  if (info_.icc.empty()) {
    info_.cicp = {header.colorPrimaries, header.transferCharacteristics};
    info_.icc = profileForCicp(info_.cicp, false);
  }
  info_.frames = static_cast<uint32_t>(std::max(decoder->imageCount, 1));

  // The decoder's frames (dav1d keeps a few, 4:4:4 at most, 16 bits for deep images),
  // libavif's copy of the planes, and the RGB image.
  const uint64_t pixels = uint64_t{info_.width} * info_.height;
  const uint64_t sampleBytes = wide ? 2 : 1;
  const uint64_t planes = pixels * sampleBytes * (3 + (alpha ? 1 : 0));
  MemoryHold decoderHold(budget, 3 * planes + kDecoderSlackBytes);
  const uint64_t imageBytes = mulChecked(info_.rowBytes(), info_.height);
  pixelsHold_ = MemoryHold(budget, imageBytes);

  result = avifDecoderNextImage(decoder.get());
  if (result != AVIF_RESULT_OK) failAvif(result, decoder.get());
  const avifImage& image = *decoder->image;
  if (image.width != info_.width || image.height != info_.height || (image.depth > 8) != wide)
    failRead("Invalid AVIF file: the first frame differs from the image");

  pixels_ = LargeBuffer(imageBytes);
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, decoder->image);
  rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.depth = wide ? 16 : 8;
  rgb.pixels = pixels_.data();
  rgb.rowBytes = static_cast<uint32_t>(info_.rowBytes());
  result = avifImageYUVToRGB(decoder->image, &rgb);
  if (result != AVIF_RESULT_OK) failAvif(result, decoder.get());
}

}  // namespace

std::unique_ptr<RowSource> openAvif(InputFile& file, MemoryBudget& budget) {
  return std::make_unique<AvifSource>(file, budget);
}

}  // namespace pixmorph
