// Overflow-safe size arithmetic for sizes taken from file headers.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "base/size_limits.h"
#include "base/messages.h"

namespace pixmorph {

// Fails with "Image too large" when a side passes what the format can store
// (`maxSide`), and with "Image has no pixels" for an empty image. Whether the pixels
// fit is for the memory budget to say.
inline void checkImageSize(uint64_t width, uint64_t height, uint32_t maxSide) {
  if (width == 0 || height == 0) failRead(messages::kEmptyImage);
  if (width > maxSide || height > maxSide) failRead(messages::kTooLarge);
#ifdef PIXMORPH_FUZZ_LIMITS
  if (width > kFuzzMaxSide || height > kFuzzMaxSide || width * height > kFuzzMaxPixels)
    failRead(messages::kTooLarge);
#endif
}

// a * b, failing on overflow of 64 bits.
inline uint64_t mulChecked(uint64_t a, uint64_t b) {
  uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) failRead(messages::kTooLarge);
  return r;
}

}  // namespace pixmorph
