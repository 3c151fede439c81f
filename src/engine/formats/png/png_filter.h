// PNG row filtering: for each row, the filter type whose output has the smallest
// sum of absolute values (as signed bytes), the usual cheap predictor of how well a
// row compresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixmorph {

class PngFilter {
 public:
  void reserve(size_t rowBytes);
  // Writes the filter type byte and the filtered row (rowBytes + 1 bytes) to out.
  // `bpp` is the byte distance to the corresponding byte of the previous pixel.
  void filter(const uint8_t* row, const uint8_t* previous, size_t rowBytes, unsigned bpp,
              uint8_t* out);

 private:
  std::vector<uint8_t> candidates_;
};

}  // namespace pixmorph
