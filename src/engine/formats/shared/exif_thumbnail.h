// The JPEG thumbnail an EXIF block may carry, turned upright with its picture.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmorph {

// `jpeg` turned as EXIF orientation `orientation` (1 to 8) says, coded again; null
// when it is no baseline JPEG of at most a megapixel that decodes whole.
std::optional<std::vector<uint8_t>> uprightThumbnail(std::span<const uint8_t> jpeg,
                                                     int orientation);

}  // namespace pixmorph
