// JPEG's decoder and encoder (libjpeg-turbo).
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"

namespace pixmorph {

// `bgr`: colour rows in blue-green-red order (what BMP stores) instead of RGB. What the
// decoder holds beyond a few rows is counted in `budget`.
std::unique_ptr<RowSource> openJpeg(InputFile& file, MemoryBudget& budget, bool bgr = false);
// Holds more than a few rows only where `budget` has room.
std::unique_ptr<RowSink> makeJpegWriter(int quality, MemoryBudget& budget);

}  // namespace pixmorph
