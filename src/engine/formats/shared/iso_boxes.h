// Boxes of ISO base media files (HEIF, AVIF) held in memory: one walker for every box the
// engine reads, the file type box that tells the formats apart included.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pixmorph {

// Whether `head`, the first bytes of a file, starts with a file type box ('ftyp') naming
// one of `brands` as its major brand or as a compatible brand. A box running past `head`
// is read as far as `head` goes.
bool hasBrand(std::span<const uint8_t> head, std::span<const std::string_view> brands);

// Whether an item property box of the file (in 'meta', then 'iprp', then 'ipco') is of
// `type`, such as "av1C" or "hvcC", the configuration of one coding. Boxes past one whose
// size is impossible are not looked at.
bool hasItemProperty(std::span<const uint8_t> file, std::string_view type);

struct CanvasSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The canvas sizes that the file's derived images (items of type 'grid' and 'iovl')
// declare in their data: a decoder allocates each canvas before it decodes anything
// into it, whatever the image's own size says. Nullopt when such an item's data cannot
// be found in the file (not located, or located where this does not look), so that its
// canvas is unknown. Data too short to hold a size gives no canvas: no decoder reads one.
std::optional<std::vector<CanvasSize>> derivedImageCanvases(std::span<const uint8_t> file);

}  // namespace pixmorph
