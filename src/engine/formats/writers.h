// One encoder per output format.
#pragma once

#include <memory>

#include "memory/memory_budget.h"
#include "rows/row_sink.h"

namespace pixmorph {

std::unique_ptr<RowSink> makeBmpWriter();
// How the PNG writer compresses. Filtered rows of up to `wholeImageBytes` are compressed
// in one piece where the budget has room for them; larger images stream through zlib,
// in bands of `bandBytes` on up to `threads` threads (the caller's included) when
// there is more than one.
struct PngCompression {
  unsigned threads = 1;
  uint64_t wholeImageBytes = 128u << 20;
  size_t bandBytes = 1u << 20;
};

// The PNG and JPEG writers hold more than a few rows only where `budget` has room.
std::unique_ptr<RowSink> makePngWriter(MemoryBudget& budget, const PngCompression& compression);
std::unique_ptr<RowSink> makeJpegWriter(int quality, MemoryBudget& budget);
// Encoders of whole pictures: they gather the rows, counted in `budget`, and code them
// at finish().
std::unique_ptr<RowSink> makeWebpWriter(int quality, MemoryBudget& budget);
std::unique_ptr<RowSink> makeAvifWriter(int quality, MemoryBudget& budget);
// Lossless, strips written as they arrive.
std::unique_ptr<RowSink> makeTiffWriter(MemoryBudget& budget);

}  // namespace pixmorph
