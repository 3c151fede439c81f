/*
 * Wraps an owned copy of a TIFF-structured block whose byte order is fixed once by of(). Every
 * read and write then goes through u16, u32, put16 and put32, using that order. Directories are
 * reached by offset, with directoryAt, linkAt and entries checking their extents against the block
 * size. The accessors themselves check nothing, so callers pass offsets that have already been
 * checked. Edits change bytes in place, and only removeEntry shifts anything, and only within one
 * directory.
 */
#include "formats/shared/exif_structure.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"

namespace pixmorph {

// For example, three RATIONAL values take 3 × 8 = 24 bytes.
unsigned tiffTypeBytes(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;        // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

uint64_t ExifStructure::Entry::valueBytes() const {
  // This is 64-bit, so a count near UINT32_MAX times 8 cannot overflow. An unknown type gives 0,
  // so such a value reads as inline.
  return uint64_t{count} * tiffTypeBytes(type);
}

size_t ExifStructure::Entry::valueAt(const ExifStructure& exif) const {
  const uint64_t bytes = valueBytes();
  if (bytes <= 4) return at + 8;
  const uint64_t offset = exif.u32(at + 8);
  // An offset below 8 would point into the header. An offset whose value runs past the end counts
  // as outside.
  if (offset < 8 || offset + bytes > exif.bytes_.size()) return 0;
  return static_cast<size_t>(offset);
}

// The block is taken by value and moved into the structure, which then owns the only copy it
// edits.
std::optional<ExifStructure> ExifStructure::of(std::vector<uint8_t> block) {
  if (block.size() < 8) return std::nullopt;
  if (std::memcmp(block.data(), "II*\0", 4) == 0) return ExifStructure(std::move(block), true);
  if (std::memcmp(block.data(), "MM\0*", 4) == 0) return ExifStructure(std::move(block), false);
  return std::nullopt;
}

uint16_t ExifStructure::u16(size_t at) const {
  return little_ ? load16le(&bytes_[at]) : load16be(&bytes_[at]);
}
uint32_t ExifStructure::u32(size_t at) const {
  return little_ ? load32le(&bytes_[at]) : load32be(&bytes_[at]);
}
void ExifStructure::put16(size_t at, uint16_t v) {
  little_ ? store16le(&bytes_[at], v) : store16be(&bytes_[at], v);
}
void ExifStructure::put32(size_t at, uint32_t v) {
  little_ ? store32le(&bytes_[at], v) : store32be(&bytes_[at], v);
}

size_t ExifStructure::directoryAt(uint64_t offset) const {
  // A directory needs its count; the header's 8 bytes are no directory.
  if (offset < 8 || offset + 2 > bytes_.size()) return 0;
  return static_cast<size_t>(offset);
}

size_t ExifStructure::firstDirectory() const {
  return directoryAt(u32(4));
}

size_t ExifStructure::linkAt(size_t ifd) const {
  // For example, a directory at 8 with 3 entries has its link at 8 + 2 + 36 = 46, and the block
  // needs at least 50 bytes.
  const uint64_t at = ifd + 2 + uint64_t{u16(ifd)} * 12;
  return at + 4 <= bytes_.size() ? static_cast<size_t>(at) : 0;
}

size_t ExifStructure::nextDirectory(size_t ifd) const {
  const size_t link = linkAt(ifd);
  if (link == 0) return 0;
  const size_t next = directoryAt(u32(link));
  // A directory that links to itself counts as the last one, so walking the chain cannot loop on
  // it.
  return next == ifd ? 0 : next;
}

std::vector<ExifStructure::Entry> ExifStructure::entries(size_t ifd) const {
  std::vector<Entry> list;
  if (ifd == 0) return list;
  const uint32_t count = u16(ifd);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = ifd + 2 + uint64_t{i} * 12;
    // Listing stops at the first entry that runs past the end, and the earlier entries are kept.
    if (at + 12 > bytes_.size()) break;
    const size_t e = static_cast<size_t>(at);
    list.push_back({e, u16(e), u16(e + 2), u32(e + 4)});
  }
  return list;
}

std::optional<ExifStructure::Entry> ExifStructure::find(size_t ifd, uint16_t tag) const {
  for (const Entry& e : entries(ifd))
    if (e.tag == tag) return e;
  return std::nullopt;
}

std::optional<uint32_t> ExifStructure::number(const Entry& e) const {
  if (e.count != 1) return std::nullopt;
  // A SHORT is read from the first two bytes of the four-byte value field.
  if (e.type == 3) return u16(e.at + 8);
  if (e.type == 4) return u32(e.at + 8);
  return std::nullopt;
}

void ExifStructure::setNumber(const Entry& e, uint32_t v) {
  if (e.count != 1 || (e.type != 3 && e.type != 4)) return;
  if (e.type == 3 && v <= 0xFFFF) {
    put16(e.at + 8, static_cast<uint16_t>(v));
    // The two unused bytes of the value field are zeroed after a SHORT.
    put16(e.at + 10, 0);
  } else {
    // A value above 0xFFFF rewrites the entry's type to LONG (4). For example, 70000 in a SHORT
    // entry becomes a LONG.
    put16(e.at + 2, 4);
    put32(e.at + 8, v);
  }
}

void ExifStructure::removeEntry(size_t ifd, uint16_t tag) {
  const std::vector<Entry> list = entries(ifd);
  const size_t link = linkAt(ifd);
  if (link == 0) return;  // a directory cut short is left as it is
  for (const Entry& e : list) {
    if (e.tag != tag) continue;
    // The entries after it and the 4-byte link move up by one entry.
    std::memmove(&bytes_[e.at], &bytes_[e.at + 12], link + 4 - (e.at + 12));
    // For example, with entries at 10, 22 and 34 and the link at 46, removing 22 moves bytes 34 to
    // 50 up to 22. Bytes 38 to 50 are then zeroed.
    std::fill_n(&bytes_[link - 8], 12, uint8_t{0});
    // Only the first entry with `tag` is removed.
    put16(ifd, static_cast<uint16_t>(u16(ifd) - 1));
    return;
  }
}

void ExifStructure::eraseDirectory(size_t ifd) {
  if (ifd == 0) return;
  for (const Entry& e : entries(ifd)) {
    // Inline values lie inside the directory and are zeroed with it below.
    if (e.valueBytes() > 4) {
      const size_t at = e.valueAt(*this);
      if (at != 0) std::fill_n(&bytes_[at], static_cast<size_t>(e.valueBytes()), uint8_t{0});
    }
  }
  const size_t link = linkAt(ifd);
  // If the link does not fit, the block is zeroed from `ifd` to its end.
  const size_t end = link ? link + 4 : bytes_.size();
  std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(ifd),
            bytes_.begin() + static_cast<std::ptrdiff_t>(end), uint8_t{0});
}

}  // namespace pixmorph
