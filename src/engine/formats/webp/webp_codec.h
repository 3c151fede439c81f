// WebP's decoder and encoder (libwebp).
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"

namespace pixmorph {

// The first frame of an animation, counted in `budget`.
std::unique_ptr<RowSource> openWebp(InputFile& file, MemoryBudget& budget);
// Gathers the rows, counted in `budget`, and codes them at finish().
std::unique_ptr<RowSink> makeWebpWriter(int quality, MemoryBudget& budget);

}  // namespace pixmorph
