/*
 * Serves a decoder's whole held image to the pipeline: it copies packed rows out one request at a
 * time, or gives the buffer away untouched.
 */
#include "rows/held_image_source.h"

#include <algorithm>
#include <cstring>

namespace pixmorph {

void copyPackedRows(const ImageInfo& info, const LargeBuffer& pixels, uint32_t& nextRow,
                    uint8_t* dst, size_t stride, uint32_t count) {
  count = std::min(count, info.height - nextRow);
  const size_t rowBytes = info.rowBytes();
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(dst + i * stride, pixels.data() + (size_t{nextRow} + i) * rowBytes, rowBytes);
  nextRow += count;
}

bool HeldImageSource::releaseWholeImage(LargeBuffer& pixels, MemoryHold& hold) {
  // The buffer is handed over only before any row has been read, so the caller never gets a partly
  // consumed image.
  if (nextRow_ != 0) return false;
  pixels = std::move(pixels_);
  hold = std::move(pixelsHold_);
  return true;
}

}  // namespace pixmorph
