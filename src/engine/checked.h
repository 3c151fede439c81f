// Overflow-safe size arithmetic for sizes taken from file headers.
#pragma once

#include <cstdint>

#include "error.h"
#include "size_limits.h"
#include "messages.h"

namespace pixmorph {

// Fails with "Image too large" unless w x h is within kMaxPixels, and with "Image has
// no pixels" for an empty image.
inline void checkImageSize(uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) failRead(messages::kEmptyImage);
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    failRead(messages::kTooLarge);
}

// a * b, failing on overflow of 64 bits.
inline uint64_t mulChecked(uint64_t a, uint64_t b) {
  uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) failRead(messages::kTooLarge);
  return r;
}

}  // namespace pixmorph
