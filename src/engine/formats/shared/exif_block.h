// EXIF as containers carry it, down to the TIFF structure the rest of the engine reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "base/size_limits.h"

namespace pixmorph {

// The TIFF-structured EXIF ("II*\0" or "MM\0*") inside `block`, which may start with
// JPEG's "Exif\0\0" or with the four-byte big-endian offset that HEIF and AVIF put
// before the TIFF header. Empty when there is none or it is larger than we keep.
inline std::vector<uint8_t> tiffExif(std::span<const uint8_t> block) {
  auto isTiff = [](std::span<const uint8_t> b) {
    return b.size() >= 8 &&
           (std::memcmp(b.data(), "II*\0", 4) == 0 || std::memcmp(b.data(), "MM\0*", 4) == 0);
  };
  if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0)
    block = block.subspan(6);
  else if (!isTiff(block) && block.size() >= 4) {
    const uint64_t offset =
        uint64_t{block[0]} << 24 | uint64_t{block[1]} << 16 | uint64_t{block[2]} << 8 | block[3];
    if (offset <= block.size() - 4) block = block.subspan(4 + offset);
  }
  if (!isTiff(block) || block.size() > kMaxMetadataBytes) return {};
  return {block.begin(), block.end()};
}

}  // namespace pixmorph
