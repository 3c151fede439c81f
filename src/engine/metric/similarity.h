// How alike two images look: SSIMULACRA 2 of a distorted image (an output decoded
// again) against its reference (the pixels its encoder was given), both read top to
// bottom a band of rows at a time.
#pragma once

#include "memory/memory_budget.h"
#include "rows/row_source.h"

namespace pixmorph {

// Reads every row of both sources. Palettes, grey and 16-bit samples are compared as the
// 8-bit RGB they show; alpha counts when either image has it. Throws ConvertError (write
// side) when the sizes differ, and what the sources throw reading their rows. What the
// comparison holds is counted in `budget`.
double similarity(RowSource& reference, RowSource& distorted, MemoryBudget& budget);

}  // namespace pixmorph
