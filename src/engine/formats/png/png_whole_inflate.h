// The fast road for reading a smaller PNG: the image data of a plainly well-formed,
// non-interlaced file (png_image_data.h) read in one go, every chunk CRC checked, and
// inflated with libdeflate in one call (which checks the Adler-32), when the
// compressed and the inflated data together fit kWholeInflateBytes and the
// conversion's budget.
//
// Anything out of the ordinary (a damaged file, data after the zlib stream) makes it
// give up without a word, so that libspng reads the file and words the refusal as it
// always has.
#pragma once

#include <cstdint>

#include "input/input_file.h"
#include "memory/large_buffer.h"
#include "memory/memory_budget.h"
#include "formats/png/png_image_data.h"

namespace pixmorph {

inline constexpr uint64_t kWholeInflateBytes = 64u << 20;

struct InflatedImage {
  LargeBuffer rows;  // each row: its filter type (0 to 4), then its bytes
  MemoryHold hold;
};

// `filteredRowBytes`: one stored row with its filter byte; `height`: the rows. On false
// nothing is held and the file's position is left anywhere.
bool inflateWholeImage(InputFile& file, const PngImageDataRun& run, size_t filteredRowBytes,
                       uint32_t height, MemoryBudget& budget, InflatedImage& image);

}  // namespace pixmorph
