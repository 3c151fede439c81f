// Turns an image upright according to its EXIF orientation (2 to 8). The source is
// read whole, since a turned row gathers pixels from every source row.
#pragma once

#include <memory>

#include "rows/row_source.h"

namespace pixmorph {

// Returns the source itself when its orientation is 1 (or unknown), else a source
// of the upright pixels, whose info() says orientation 1 and has the turned size.
// The pixels held are counted in `budget`; the source is released once read.
std::unique_ptr<RowSource> makeUpright(std::unique_ptr<RowSource> source, MemoryBudget& budget);

}  // namespace pixmorph
