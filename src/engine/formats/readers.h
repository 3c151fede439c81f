// One decoder per input format. Each reads its header (checking every size against
// the file length and the format's largest sides) and returns a source of rows.
#pragma once

#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_source.h"

namespace pixmorph {

// What a decoder holds beyond a few rows is counted in `budget`.
std::unique_ptr<RowSource> openBmp(InputFile& file, MemoryBudget& budget);
// The roads the PNG reader may take beside libspng's (png_reader.cpp); tests narrow
// them to check that every road reads a file alike.
struct PngRoads {
  bool whole = true;
  bool streamed = true;
};
std::unique_ptr<RowSource> openPng(InputFile& file, MemoryBudget& budget,
                                   const PngRoads& roads = {});
// `bgr`: colour rows in blue-green-red order (what BMP stores) instead of RGB.
std::unique_ptr<RowSource> openJpeg(InputFile& file, MemoryBudget& budget, bool bgr = false);
std::unique_ptr<RowSource> openGif(InputFile& file, MemoryBudget& budget);
// The first frame of an animation.
std::unique_ptr<RowSource> openWebp(InputFile& file, MemoryBudget& budget);
// The first page.
std::unique_ptr<RowSource> openTiff(InputFile& file, MemoryBudget& budget);
// The first frame.
std::unique_ptr<RowSource> openAvif(InputFile& file, MemoryBudget& budget);
// The primary image.
std::unique_ptr<RowSource> openHeif(InputFile& file, MemoryBudget& budget);

}  // namespace pixmorph
