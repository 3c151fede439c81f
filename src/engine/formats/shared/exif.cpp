/*
 * Reads and resets the orientation entry of IFD0 in a TIFF-structured block. Both public functions
 * rely on findOrientationValue, which learns the byte order from the header and finds the
 * one-valued SHORT entry, so reading and writing always agree on which bytes hold the orientation.
 */
#include "formats/shared/exif.h"

#include "base/byte_order.h"

namespace pixmorph {
namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

// Offset of the orientation entry's value within the TIFF data, or 0 when none.
size_t findOrientationValue(std::span<const uint8_t> t) {
  if (t.size() < 8) return 0;
  bool little;
  if (t[0] == 'I' && t[1] == 'I' && t[2] == 42 && t[3] == 0)
    little = true;
  else if (t[0] == 'M' && t[1] == 'M' && t[2] == 0 && t[3] == 42)
    little = false;
  else
    return 0;
  auto u16 = [&](size_t at) { return little ? load16le(&t[at]) : load16be(&t[at]); };
  auto u32 = [&](size_t at) { return little ? load32le(&t[at]) : load32be(&t[at]); };
  uint64_t ifd = u32(4);
  // `ifd` is 64-bit, so `ifd + 2` cannot wrap when the header gives an offset near UINT32_MAX.
  if (ifd + 2 > t.size()) return 0;
  uint32_t entries = u16(static_cast<size_t>(ifd));
  for (uint32_t i = 0; i < entries; ++i) {
    uint64_t at = ifd + 2 + uint64_t{i} * 12;
    if (at + 12 > t.size()) return 0;
    size_t e = static_cast<size_t>(at);
    // The value sits 8 bytes into the 12-byte entry, so any returned offset is at least 10 and 0
    // can mean none.
    if (u16(e) == kOrientationTag && u16(e + 2) == kTypeShort && u32(e + 4) == 1) return e + 8;
  }
  return 0;
}

bool isLittleEndian(std::span<const uint8_t> t) {
  // Only called after findOrientationValue returned nonzero, so the header has already been
  // checked.
  return t[0] == 'I';
}

}  // namespace

int exifOrientation(std::span<const uint8_t> tiff) {
  size_t at = findOrientationValue(tiff);
  if (at == 0) return 1;
  uint16_t v = isLittleEndian(tiff) ? load16le(&tiff[at]) : load16be(&tiff[at]);
  // A stored value outside 1 to 8, for example 9, reads as 1.
  return v >= 1 && v <= 8 ? v : 1;
}

std::vector<uint8_t> exifWithUprightOrientation(std::span<const uint8_t> tiff) {
  std::vector<uint8_t> copy(tiff.begin(), tiff.end());
  size_t at = findOrientationValue(copy);
  if (at != 0) {
    if (isLittleEndian(copy))
      store16le(&copy[at], 1);
    else
      store16be(&copy[at], 1);
  }
  return copy;
}

}  // namespace pixmorph
