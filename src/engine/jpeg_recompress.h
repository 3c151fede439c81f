// JPEG to JPEG without a round trip through RGB: the decoded Y, Cb and Cr planes go
// straight to the encoder when the input is YCbCr with the chroma sampling the
// output wants and needs no turning.
#pragma once

#include <string>

#include "atomic_output.h"
#include "input_file.h"
#include "memory_budget.h"

namespace pixmorph {

// Returns false (having written nothing) when the fast path does not apply.
bool recompressJpeg(InputFile& file, const std::string& outputPath, int quality,
                    Placement placement, MemoryBudget& budget);

}  // namespace pixmorph
