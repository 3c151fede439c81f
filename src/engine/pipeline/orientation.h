// Turns an image upright according to its EXIF orientation (2 to 8). The source is
// read whole, since a turned row gathers pixels from every source row.
#pragma once

#include <cstdint>
#include <memory>

#include "rows/row_source.h"

namespace pixmorph {

// Where the pixel (x, y) of the upright image stands in the stored one, `width` by
// `height` as stored, for EXIF orientation 1 to 8.
inline void storedPixelOf(int orientation, uint32_t width, uint32_t height, uint32_t x,
                          uint32_t y, uint32_t& sx, uint32_t& sy) {
  sx = x, sy = y;
  switch (orientation) {
    case 2: sx = width - 1 - x; break;
    case 3: sx = width - 1 - x, sy = height - 1 - y; break;
    case 4: sy = height - 1 - y; break;
    case 5: sx = y, sy = x; break;
    case 6: sx = y, sy = height - 1 - x; break;
    case 7: sx = width - 1 - y, sy = height - 1 - x; break;
    case 8: sx = width - 1 - y, sy = x; break;
    default: break;
  }
}

// Returns the source itself when its orientation is 1 (or unknown), else a source
// of the upright pixels, whose info() says orientation 1 and has the turned size.
// The pixels held are counted in `budget`; the source is released once read.
std::unique_ptr<RowSource> makeUpright(std::unique_ptr<RowSource> source, MemoryBudget& budget);

}  // namespace pixmorph
