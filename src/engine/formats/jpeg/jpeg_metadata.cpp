#include "formats/jpeg/jpeg_metadata.h"

#include <cstring>
#include <iterator>

#include "base/byte_order.h"

namespace pixmorph {
namespace {

constexpr uint16_t kIptcResource = 0x0404;

bool startsWith(std::span<const uint8_t> data, std::string_view head) {
  return data.size() >= head.size() && std::memcmp(data.data(), head.data(), head.size()) == 0;
}

}  // namespace

std::vector<uint8_t> xmpOfApp1(std::span<const uint8_t> segment) {
  if (!startsWith(segment, kJpegXmpHeader)) return {};
  segment = segment.subspan(kJpegXmpHeader.size());
  return {segment.begin(), segment.end()};
}

std::vector<uint8_t> iptcOfApp13(std::span<const uint8_t> segment) {
  if (!startsWith(segment, kJpegPhotoshopHeader)) return {};
  size_t at = kJpegPhotoshopHeader.size();
  // Resources: "8BIM", a 2-byte id, a Pascal name padded to an even length, a 4-byte
  // size and the data, padded to an even length.
  while (at + 12 <= segment.size() && std::memcmp(&segment[at], "8BIM", 4) == 0) {
    const uint16_t id = load16be(&segment[at + 4]);
    const size_t nameBytes = (1 + size_t{segment[at + 6]} + 1) & ~size_t{1};
    const size_t sizeAt = at + 6 + nameBytes;
    if (sizeAt + 4 > segment.size()) break;
    const uint64_t size = load32be(&segment[sizeAt]);
    const size_t dataAt = sizeAt + 4;
    if (size > segment.size() - dataAt) break;
    if (id == kIptcResource)
      return {segment.begin() + static_cast<std::ptrdiff_t>(dataAt),
              segment.begin() + static_cast<std::ptrdiff_t>(dataAt + size)};
    at = dataAt + static_cast<size_t>(size) + (size & 1);
  }
  return {};
}

std::vector<uint8_t> app13Of(std::span<const uint8_t> iim) {
  // The header, then one resource: "8BIM", id 0x0404, an empty name (two bytes), the size.
  const size_t head = kJpegPhotoshopHeader.size();
  std::vector<uint8_t> segment(head + 12 + iim.size() + (iim.size() & 1), 0);
  std::memcpy(segment.data(), kJpegPhotoshopHeader.data(), head);
  std::memcpy(segment.data() + head, "8BIM", 4);
  store16be(segment.data() + head + 4, kIptcResource);
  store32be(segment.data() + head + 8, static_cast<uint32_t>(iim.size()));
  if (!iim.empty()) std::memcpy(segment.data() + head + 12, iim.data(), iim.size());
  return segment;
}

}  // namespace pixmorph
