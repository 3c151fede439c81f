// The TIFF structure of an EXIF block seen as its directories and entries, for the few
// edits we make to a copy of it. Nothing here trusts the block: every offset is checked
// against its size, and an entry or directory that lies outside it is treated as absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmorph {

namespace exif_tags {
inline constexpr uint16_t kImageWidth = 0x0100;
inline constexpr uint16_t kImageLength = 0x0101;
inline constexpr uint16_t kOrientation = 0x0112;
inline constexpr uint16_t kThumbnailOffset = 0x0201;  // JPEGInterchangeFormat
inline constexpr uint16_t kThumbnailLength = 0x0202;  // JPEGInterchangeFormatLength
inline constexpr uint16_t kExifIfd = 0x8769;
inline constexpr uint16_t kGpsIfd = 0x8825;
inline constexpr uint16_t kInteropIfd = 0xA005;
inline constexpr uint16_t kPixelXDimension = 0xA002;
inline constexpr uint16_t kPixelYDimension = 0xA003;
}  // namespace exif_tags

class ExifStructure {
 public:
  // An entry of a directory: where its 12 bytes stand in the block, and what they say.
  struct Entry {
    size_t at;  // offset of the entry
    uint16_t tag, type;
    uint32_t count;
    // Bytes of the value; they stand in the entry's last four bytes when there are at
    // most four of them, else at the offset those bytes give.
    uint64_t valueBytes() const;
    size_t valueAt(const ExifStructure& exif) const;  // 0 when the value lies outside
  };

  // Null when `block` does not start with a TIFF header.
  static std::optional<ExifStructure> of(std::vector<uint8_t> block);

  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  bool littleEndian() const { return little_; }

  uint16_t u16(size_t at) const;
  uint32_t u32(size_t at) const;
  void put16(size_t at, uint16_t v);
  void put32(size_t at, uint32_t v);

  // Offset of IFD0; of the directory a pointer entry names (when it lies inside); of the
  // directory after `ifd` (0 when none).
  size_t firstDirectory() const;
  size_t directoryAt(uint64_t offset) const;
  size_t nextDirectory(size_t ifd) const;
  // Offset of the 4 bytes that link `ifd` to the next directory.
  size_t linkAt(size_t ifd) const;
  // The entries of the directory at `ifd` that lie wholly inside the block.
  std::vector<Entry> entries(size_t ifd) const;
  std::optional<Entry> find(size_t ifd, uint16_t tag) const;
  // The value of a one-valued SHORT or LONG entry.
  std::optional<uint32_t> number(const Entry& e) const;
  // Sets a one-valued SHORT or LONG entry (a SHORT becomes a LONG when `v` needs it).
  void setNumber(const Entry& e, uint32_t v);

  // Takes `tag` out of the directory at `ifd`: the entries after it move up, the link
  // to the next directory with them, and the freed 12 bytes are zeroed.
  void removeEntry(size_t ifd, uint16_t tag);
  // Zeroes the directory at `ifd` and the values its entries point to.
  void eraseDirectory(size_t ifd);

 private:
  explicit ExifStructure(std::vector<uint8_t> block, bool little)
      : bytes_(std::move(block)), little_(little) {}
  std::vector<uint8_t> bytes_;
  bool little_;
};

// Size in bytes of one value of a TIFF type (0 for unknown types).
unsigned tiffTypeBytes(uint16_t type);

}  // namespace pixmorph
