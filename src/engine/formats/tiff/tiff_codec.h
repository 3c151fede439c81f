// TIFF's decoder and encoder (libtiff).
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"

namespace pixmorph {

// The first page; what the decoder holds beyond a few rows is counted in `budget`.
std::unique_ptr<RowSource> openTiff(InputFile& file, MemoryBudget& budget);
// Lossless, strips written as they arrive.
std::unique_ptr<RowSink> makeTiffWriter(MemoryBudget& budget);

}  // namespace pixmorph
