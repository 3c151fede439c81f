// GIF's decoder (giflib for the structure, our own LZW); GIF is never written.
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_source.h"

namespace pixmorph {

// The first frame. What the decoder holds beyond a few rows is counted in `budget`.
std::unique_ptr<RowSource> openGif(InputFile& file, MemoryBudget& budget);

}  // namespace pixmorph
