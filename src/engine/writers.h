// One encoder per output format.
#pragma once

#include <memory>

#include "memory_budget.h"
#include "row_sink.h"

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

}  // namespace pixmorph
