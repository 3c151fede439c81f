/*
 * Gathers all decoded rows into one budget-counted buffer for a whole-picture codec, then writes
 * the coded bytes out. begin() comes first: it sets the output, takes the budget hold and
 * allocates; writeRows() appends rows in order; releaseRows() frees them.
 */
#include "rows/gathered_image_sink.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "base/error.h"

namespace pixmorph {

PixelLayout GatheredImageSink::targetLayout(const ImageInfo& source) const {
  // A palette image with transparent entries also needs RGBA.
  if (hasAlpha(source.layout) ||
      (source.layout == PixelLayout::Palette8 && source.paletteHasAlpha()))
    return PixelLayout::Rgba8;
  if (source.layout == PixelLayout::Bgr8) return PixelLayout::Bgr8;
  return PixelLayout::Rgb8;
}

void GatheredImageSink::begin(const ImageInfo& image, FILE* out) {
  out_ = out;
  image_ = image;
  const uint64_t bytes = uint64_t{image.rowBytes()} * image.height;
  rowsHold_ = MemoryHold(budget_, bytes);
  rows_ = LargeBuffer(bytes);
}

void GatheredImageSink::writeRows(const uint8_t* rows, size_t stride, uint32_t count) {
  const size_t rowBytes = image_.rowBytes();
  // Rows past the image height are dropped: with height 10, nextRow_ 8 and count 4, only two rows
  // are copied.
  for (uint32_t i = 0; i < count && nextRow_ < image_.height; ++i, ++nextRow_)
    std::memcpy(rows_.data() + size_t{nextRow_} * rowBytes, rows + i * stride, rowBytes);
}

void GatheredImageSink::releaseRows() {
  rows_ = LargeBuffer();
  rowsHold_.reset();
}

void GatheredImageSink::writeCoded(const uint8_t* bytes, size_t size) {
  if (std::fwrite(bytes, 1, size, out_) != size)
    failWrite("Cannot write output file: " + errnoText(errno));
}

}  // namespace pixmorph
