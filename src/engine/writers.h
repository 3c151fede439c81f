// One encoder per output format.
#pragma once

#include <memory>

#include "memory_budget.h"
#include "row_sink.h"

namespace pixmorph {

std::unique_ptr<RowSink> makeBmpWriter();
// The PNG and JPEG writers hold more than a few rows only where `budget` has room.
std::unique_ptr<RowSink> makePngWriter(MemoryBudget& budget);
std::unique_ptr<RowSink> makeJpegWriter(int quality, MemoryBudget& budget);
// Encoders of whole pictures: they gather the rows, counted in `budget`, and code them
// at finish().
std::unique_ptr<RowSink> makeWebpWriter(int quality, MemoryBudget& budget);
std::unique_ptr<RowSink> makeAvifWriter(int quality, MemoryBudget& budget);
// Lossless, strips written as they arrive.
std::unique_ptr<RowSink> makeTiffWriter(MemoryBudget& budget);

}  // namespace pixmorph
