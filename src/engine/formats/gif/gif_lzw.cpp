#include "formats/gif/gif_lzw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input/input_file.h"

namespace pixmorph {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr unsigned kTableSize = 1u << kMaxCodeBits;

// The data of every sub-block, read through the empty one; false when the file ends
// first.
bool readSubBlocks(InputFile& file, std::vector<uint8_t>& data) {
  for (;;) {
    uint8_t length = 0;
    if (file.readSome(&length, 1) != 1) return false;
    if (length == 0) return true;
    const size_t at = data.size();
    data.resize(at + length);
    if (file.readSome(data.data() + at, length) != length) return false;
  }
}

// Codes of `width` bits, least significant bit first, across the joined sub-blocks.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<uint8_t>& data) : data_(data.data()), size_(data.size()) {}
  // False when the data is spent.
  bool next(unsigned width, unsigned& code) {
    if (bits_ < width) {
      if (at_ + 8 <= size_) {  // eight bytes at once, keeping whole bytes only
        uint64_t word;
        std::memcpy(&word, data_ + at_, 8);
        buffer_ |= word << bits_;
        at_ += (63 - bits_) >> 3;
        bits_ |= 56;
      } else {
        while (bits_ < width) {
          if (at_ == size_) return false;
          buffer_ |= uint64_t{data_[at_++]} << bits_;
          bits_ += 8;
        }
      }
    }
    code = static_cast<unsigned>(buffer_ & ((1u << width) - 1));
    buffer_ >>= width;
    bits_ -= width;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint64_t buffer_ = 0;
  unsigned bits_ = 0;
};

}  // namespace

bool decodeGifFrame(InputFile& file, int minimumCodeSize, std::span<uint8_t> pixels) {
  if (minimumCodeSize < 2 || minimumCodeSize > 8) return false;
  if (pixels.size() > UINT32_MAX) return false;
  std::vector<uint8_t> data;
  data.reserve(file.size() > file.tell() ? file.size() - file.tell() : 0);
  if (!readSubBlocks(file, data)) return false;

  // Every string but a single byte is a copy of earlier output: the string of the
  // previous code followed by the first byte written after it. So a code is kept as
  // where its string was first written and how long it is.
  std::array<uint32_t, kTableSize> offset{};
  std::array<uint16_t, kTableSize> length{};
  const unsigned clear = 1u << minimumCodeSize, end = clear + 1;

  CodeReader reader(data);
  unsigned width = static_cast<unsigned>(minimumCodeSize) + 1;
  unsigned next = end + 1;         // the code the next string gets
  unsigned previous = kTableSize;  // none since the last clear code
  uint32_t previousAt = 0;         // where the previous code's string was written
  uint8_t* const out = pixels.data();
  const uint32_t total = static_cast<uint32_t>(pixels.size());
  uint32_t at = 0;
  while (at < total) {
    unsigned code = 0;
    if (!reader.next(width, code)) return false;  // the data ends before the pixels do
    if (code == clear) {
      width = static_cast<unsigned>(minimumCodeSize) + 1;
      next = end + 1;
      previous = kTableSize;
      continue;
    }
    if (code == end) return false;  // before the last pixel
    if (previous != kTableSize) {
      if (code > next || next >= kTableSize) return false;  // beyond the table, or a full one
      offset[next] = previousAt;
      length[next] = static_cast<uint16_t>((previous < clear ? 1 : length[previous]) + 1);
      ++next;
      if (next == (1u << width) && width < kMaxCodeBits) ++width;
    } else if (code >= clear) {
      return false;  // after a clear code only a single byte can come
    }
    previousAt = at;
    previous = code;
    if (code < clear) {
      out[at++] = static_cast<uint8_t>(code);
      continue;
    }
    // A copy of earlier output; for the code just defined it overlaps its own last
    // byte, so it goes forwards a byte at a time there. A string reaching past the last
    // pixel is cut.
    const uint32_t n = std::min<uint32_t>(length[code], total - at);
    const uint8_t* from = out + offset[code];
    if (offset[code] + length[code] > at) {
      for (uint32_t i = 0; i < n; ++i) out[at + i] = from[i];
    } else if (n <= 16 && pixels.size() - at >= 16) {
      std::memmove(out + at, from, 16);  // most strings are short: one fixed copy
    } else {
      std::memcpy(out + at, from, n);
    }
    at += n;
  }
  return true;
}

}  // namespace pixmorph
