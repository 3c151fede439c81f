// An input file read whole into memory, for decoders that take the file as one buffer
// (libavif, libwebp's demuxer, libheif); counted against the conversion's budget before
// it is read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/input_file.h"
#include "memory/large_buffer.h"
#include "memory/memory_budget.h"

namespace pixmorph {

class WholeFile {
 public:
  // Fails with "Image too large" past what one conversion may hold, or when the budget
  // cannot take it; with "File is truncated" when the file ends early.
  WholeFile(InputFile& file, MemoryBudget& budget);

  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  MemoryHold hold_;
  LargeBuffer bytes_;
};

}  // namespace pixmorph
