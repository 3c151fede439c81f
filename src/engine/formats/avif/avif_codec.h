// AVIF's decoder and encoder (libavif).
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"

namespace pixmorph {

// The first frame, counted in `budget`.
std::unique_ptr<RowSource> openAvif(InputFile& file, MemoryBudget& budget);
// Gathers the rows, counted in `budget`, and codes them at finish().
std::unique_ptr<RowSink> makeAvifWriter(int quality, MemoryBudget& budget);

}  // namespace pixmorph
