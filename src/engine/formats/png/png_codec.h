// PNG's decoder (libspng, with roads of our own for large images) and encoder (ours, over
// libdeflate and zlib).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"

namespace pixmorph {

// The roads the PNG reader may take beside libspng's (png_reader.cpp); tests narrow
// them to check that every road reads a file alike.
struct PngRoads {
  bool whole = true;
  bool streamed = true;
};
// What the decoder holds beyond a few rows is counted in `budget`.
std::unique_ptr<RowSource> openPng(InputFile& file, MemoryBudget& budget,
                                   const PngRoads& roads = {});

// How the PNG writer compresses. Filtered rows of up to `wholeImageBytes` are compressed
// in one piece where the budget has room for them; larger images stream through zlib,
// in bands of `bandBytes` on up to `threads` threads (the caller's included) when
// there is more than one.
struct PngCompression {
  unsigned threads = 1;
  uint64_t wholeImageBytes = 128u << 20;
  size_t bandBytes = 1u << 20;
};
// Holds more than a few rows only where `budget` has room.
std::unique_ptr<RowSink> makePngWriter(MemoryBudget& budget, const PngCompression& compression);

}  // namespace pixmorph
