#include "formats/gif/gif_frames.h"

#include <algorithm>
#include <vector>

namespace pixmorph {
namespace {

// Reads the file in pieces, a byte at a time for the walk.
class ByteReader {
 public:
  explicit ByteReader(InputFile& file) : file_(file) { file.seek(0); }
  // -1 at the end of the data.
  int next() {
    if (at_ == filled_) {
      filled_ = file_.readSome(buffer_.data(), buffer_.size());
      at_ = 0;
      if (filled_ == 0) return -1;
    }
    return buffer_[at_++];
  }
  bool skip(size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (next() < 0) return false;
    return true;
  }
  // Skips data sub-blocks up to their zero-length terminator.
  bool skipSubBlocks() {
    for (;;) {
      const int length = next();
      if (length <= 0) return length == 0;
      if (!skip(static_cast<size_t>(length))) return false;
    }
  }

 private:
  InputFile& file_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(64u << 10);
  size_t at_ = 0, filled_ = 0;
};

size_t colourTableBytes(int packed) {
  return (packed & 0x80) ? 3u << ((packed & 7) + 1) : 0;
}

}  // namespace

uint32_t countGifFrames(InputFile& file) {
  ByteReader in(file);
  uint32_t frames = 0;
  if (!in.skip(10)) return 1;  // signature, screen size
  const int screenPacked = in.next();
  if (screenPacked < 0 || !in.skip(2 + colourTableBytes(screenPacked))) return 1;
  for (;;) {
    const int block = in.next();
    if (block == 0x2C) {  // an image: descriptor, colour table, LZW code size, data
      if (!in.skip(8)) break;
      const int packed = in.next();
      if (packed < 0 || !in.skip(colourTableBytes(packed) + 1) || !in.skipSubBlocks()) break;
      ++frames;
    } else if (block == 0x21) {  // an extension: its label, then sub-blocks
      if (in.next() < 0 || !in.skipSubBlocks()) break;
    } else {
      break;  // the trailer, the end of the data, or garbage
    }
  }
  return std::max<uint32_t>(frames, 1);
}

}  // namespace pixmorph
