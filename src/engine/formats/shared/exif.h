// The few things we do with EXIF: read the orientation and write a copy that says
// the pixels are upright. The data is TIFF-structured ("II*\0" or "MM\0*").
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pixmorph {

// The orientation tag of IFD0 (1 to 8), or 1 when absent or unreadable.
int exifOrientation(std::span<const uint8_t> tiff);

// A copy with the orientation tag (when present) set to 1.
std::vector<uint8_t> exifWithUprightOrientation(std::span<const uint8_t> tiff);

}  // namespace pixmorph
