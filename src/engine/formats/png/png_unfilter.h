// Undoing PNG row filters in place: the reader's hot loop after inflating.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixmorph {

// Reverses filter `type` (0 to 4) on bytes `from` to `to` of `row`, whose bytes before
// `from` are reconstructed already, given the previous row as reconstructed (all
// zeros for the first row). `bpp` is the byte distance to the corresponding byte of
// the previous pixel, at least 1; `from` is a multiple of it. Since a byte depends
// only on bytes to its left and above, a row may be done in parts, in order.
void unfilterRowPart(unsigned type, uint8_t* row, const uint8_t* previous, size_t from, size_t to,
                     unsigned bpp);

// The same for two rows one above the other: `row` below `previous`, then `below`
// under `row`. Rows whose filters chain each pixel to the one before (Sub, Average,
// Paeth: most rows of photographs) go faster this way than one at a time.
void unfilterTwoRowParts(unsigned type, uint8_t* row, unsigned belowType, uint8_t* below,
                         const uint8_t* previous, size_t from, size_t to, unsigned bpp);

// Whole rows of `n` bytes.
inline void unfilterRow(unsigned type, uint8_t* row, const uint8_t* previous, size_t n,
                        unsigned bpp) {
  unfilterRowPart(type, row, previous, 0, n, bpp);
}

inline void unfilterTwoRows(unsigned type, uint8_t* row, unsigned belowType, uint8_t* below,
                            const uint8_t* previous, size_t n, unsigned bpp) {
  unfilterTwoRowParts(type, row, belowType, below, previous, 0, n, bpp);
}

}  // namespace pixmorph
