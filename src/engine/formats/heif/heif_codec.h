// HEIF's decoder (libheif); HEIF is never written.
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_source.h"

namespace pixmorph {

// The primary image, counted in `budget`.
std::unique_ptr<RowSource> openHeif(InputFile& file, MemoryBudget& budget);

}  // namespace pixmorph
