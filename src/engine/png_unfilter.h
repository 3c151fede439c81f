// Undoing PNG row filters in place: the reader's hot loop after inflating.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixmorph {

// Reverses filter `type` (0 to 4) on the `n` bytes of `row`, given the previous row
// as already reconstructed (all zeros for the first row). `bpp` is the byte distance
// to the corresponding byte of the previous pixel, at least 1.
void unfilterRow(unsigned type, uint8_t* row, const uint8_t* previous, size_t n, unsigned bpp);

// Reverses the filters of two rows one above the other: `row` below `previous`, then
// `below` under `row`. Rows whose filters chain each pixel to the one before (Sub,
// Average, Paeth: most rows of photographs) go faster this way than one at a time.
void unfilterTwoRows(unsigned type, uint8_t* row, unsigned belowType, uint8_t* below,
                     const uint8_t* previous, size_t n, unsigned bpp);

}  // namespace pixmorph
