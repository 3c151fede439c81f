// The PNG as libspng reads it, with the chunks we never use hidden from it. libspng
// keeps every text chunk (inflated, for zTXt and iTXt) and suggested palette it
// reads, in memory no budget sees: a 61 KB file of two zTXt chunks held 65 MB. We
// carry no text to an output, so those chunks are renamed on the way in (the case
// of their last letter flipped) into chunks libspng does not know, which it skips
// without keeping them.
#pragma once

#include <spng.h>

#include <cstdint>

#include "input/input_file.h"

namespace pixmorph {

class PngChunkFilter {
 public:
  explicit PngChunkFilter(InputFile& file) : file_(file) {}
  // Hands the file to libspng through this filter.
  void install(spng_ctx* ctx);

 private:
  static int read(spng_ctx* ctx, void* user, void* dest, size_t length);
  void look(uint64_t at, uint8_t* bytes, size_t length);

  InputFile& file_;
  uint64_t nextChunk_ = 8;  // where the next chunk header starts, after the signature
  uint8_t header_[8] = {};  // its length and type, as far as read
};

}  // namespace pixmorph
