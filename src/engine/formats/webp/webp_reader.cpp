// WebP decoder over libwebp: the first frame, placed on its canvas (transparent where
// the frame does not reach), decoded whole into the held image. libwebp needs the whole
// file in memory; the file, the decoded image and libwebp's own buffers are counted
// before any of them is allocated.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/checked.h"
#include "base/error.h"
#include "formats/shared/exif.h"
#include "formats/shared/exif_block.h"
#include "rows/held_image_source.h"
#include "memory/large_buffer.h"
#include "base/messages.h"
#include "formats/webp/webp_codec.h"
#include "input/whole_file.h"

namespace pixmorph {
namespace {

constexpr uint64_t kDecoderSlackBytes = 1u << 20;

// What libwebp allocates itself while decoding a frame into our buffer. A lossless
// frame is decoded whole as 32-bit ARGB before it is copied out (backward references
// reach anywhere above); a lossy one holds a few macroblock rows of YUV, plus its
// alpha plane whole.
uint64_t decoderBytes(const WebPBitstreamFeatures& features, uint64_t width, uint64_t height) {
  const uint64_t pixels = width * height;
  if (features.format == 2) return 4 * pixels + 4 * 32 * width + kDecoderSlackBytes;
  return (features.has_alpha ? pixels : 0) + 64 * 3 * width + kDecoderSlackBytes;
}

[[noreturn]] void failStatus(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: failRead(messages::kTruncated);
    case VP8_STATUS_OUT_OF_MEMORY: failRead(messages::kOutOfMemory);
    case VP8_STATUS_UNSUPPORTED_FEATURE: failRead("Unsupported WEBP file");
    default: failRead("Invalid WEBP file: bitstream error");
  }
}

class WebpSource final : public HeldImageSource {
 public:
  WebpSource(InputFile& file, MemoryBudget& budget);
};

WebpSource::WebpSource(InputFile& file, MemoryBudget& budget) {
  const WholeFile bytes(file, budget);
  const WebPData whole{bytes.data(), bytes.size()};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemuxPartial(&whole, &state),
                                                                 &WebPDemuxDelete);
  if (!demux || state == WEBP_DEMUX_PARSE_ERROR) failRead("Not a valid WEBP file");
  if (state != WEBP_DEMUX_DONE) failRead(messages::kTruncated);

  info_.width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  info_.height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  checkImageSize(info_.width, info_.height, kMaxCodecSide);

  info_.frames = std::max<uint32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT), 1);
  WebPChunkIterator chunk{};
  if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk) && chunk.chunk.size <= kMaxMetadataBytes)
    info_.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
    info_.exif = tiffExif({chunk.chunk.bytes, chunk.chunk.size});
    info_.orientation = exifOrientation(info_.exif);
  }
  WebPDemuxReleaseChunkIterator(&chunk);
  if (WebPDemuxGetChunk(demux.get(), "XMP ", 1, &chunk) && chunk.chunk.size <= kMaxMetadataBytes)
    info_.xmp.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);

  WebPIterator frame{};
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) failRead("Invalid WEBP file: no image");
  std::unique_ptr<WebPIterator, decltype(&WebPDemuxReleaseIterator)> frameOwner(
      &frame, &WebPDemuxReleaseIterator);
  WebPBitstreamFeatures features{};
  const VP8StatusCode status =
      WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &features);
  if (status != VP8_STATUS_OK) failStatus(status);
  // The demuxer has checked that the frame lies inside the canvas.
  if (features.width != frame.width || features.height != frame.height ||
      uint64_t(frame.x_offset) + uint64_t(frame.width) > info_.width ||
      uint64_t(frame.y_offset) + uint64_t(frame.height) > info_.height)
    failRead("Invalid WEBP file: frame outside the image");
  const bool coversCanvas = frame.x_offset == 0 && frame.y_offset == 0 &&
                            uint32_t(frame.width) == info_.width &&
                            uint32_t(frame.height) == info_.height;
  info_.layout = (features.has_alpha || !coversCanvas) ? PixelLayout::Rgba8 : PixelLayout::Rgb8;

  const uint64_t imageBytes = mulChecked(info_.rowBytes(), info_.height);
  pixelsHold_ = MemoryHold(budget, imageBytes);
  MemoryHold decoderHold(budget, decoderBytes(features, frame.width, frame.height));
  pixels_ = LargeBuffer(imageBytes,
                        coversCanvas ? LargeBuffer::Fill::Uninitialised : LargeBuffer::Fill::Zero);

  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) failRead(messages::kOutOfMemory);
  config.options.use_threads = 0;
  config.output.colorspace = info_.layout == PixelLayout::Rgba8 ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  const size_t stride = info_.rowBytes();
  const size_t offset =
      size_t(frame.y_offset) * stride + size_t(frame.x_offset) * bytesPerPixel(info_.layout);
  config.output.u.RGBA.rgba = pixels_.data() + offset;
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = imageBytes - offset;
  const VP8StatusCode decoded = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  WebPFreeDecBuffer(&config.output);
  if (decoded != VP8_STATUS_OK) failStatus(decoded);
}

}  // namespace

std::unique_ptr<RowSource> openWebp(InputFile& file, MemoryBudget& budget) {
  return std::make_unique<WebpSource>(file, budget);
}

}  // namespace pixmorph
