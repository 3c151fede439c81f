// Boxes of ISO base media files (HEIF, AVIF) held in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pixmorph {

// Whether an item property box of the file (in 'meta', then 'iprp', then 'ipco') is of
// `type`, such as "av1C" or "hvcC", the configuration of one coding. Boxes past one whose
// size is impossible are not looked at.
bool hasItemProperty(std::span<const uint8_t> file, std::string_view type);

}  // namespace pixmorph
