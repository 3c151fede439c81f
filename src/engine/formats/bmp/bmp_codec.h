// BMP's decoder and encoder, both our own.
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"

namespace pixmorph {

// What the decoder holds beyond a few rows is counted in `budget`.
std::unique_ptr<RowSource> openBmp(InputFile& file, MemoryBudget& budget);
std::unique_ptr<RowSink> makeBmpWriter();

}  // namespace pixmorph
