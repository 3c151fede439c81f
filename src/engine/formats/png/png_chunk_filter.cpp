#include "formats/png/png_chunk_filter.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"

namespace pixmorph {
namespace {

bool isUnusedChunk(const uint8_t* type) {
  return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
         std::memcmp(type, "iTXt", 4) == 0 || std::memcmp(type, "sPLT", 4) == 0;
}

}  // namespace

void PngChunkFilter::install(spng_ctx* ctx) {
  spng_set_png_stream(ctx, &PngChunkFilter::read, this);
}

int PngChunkFilter::read(spng_ctx*, void* user, void* dest, size_t length) {
  auto& self = *static_cast<PngChunkFilter*>(user);
  // The position is asked each time: the whole-image reader moves in the file too.
  const uint64_t at = self.file_.tell();
  if (self.file_.readSome(dest, length) != length) return SPNG_IO_EOF;
  self.look(at, static_cast<uint8_t*>(dest), length);
  return 0;
}

// Follows the chunk headers through the bytes read from `at` and renames the
// unused chunks. The last letter of a type comes last, so it is always in the piece
// that completes the header.
void PngChunkFilter::look(uint64_t at, uint8_t* bytes, size_t length) {
  const uint64_t end = at + length;
  if (at > nextChunk_ && at >= nextChunk_ + 8) {  // a header passed unseen: follow no more
    nextChunk_ = UINT64_MAX;
    return;
  }
  while (nextChunk_ < end) {
    const uint64_t headerEnd = nextChunk_ + 8;
    for (uint64_t p = std::max(at, nextChunk_); p < std::min(headerEnd, end); ++p)
      header_[p - nextChunk_] = bytes[p - at];
    if (headerEnd > end) return;  // the rest of the header comes with the next piece
    if (isUnusedChunk(header_ + 4)) bytes[headerEnd - 1 - at] ^= 0x20;
    nextChunk_ = headerEnd + uint64_t{load32be(header_)} + 4;
  }
}

}  // namespace pixmorph
