// Turns rows of one pixel layout into another: palettes expanded, 16-bit samples
// rounded to 8 bits, grey widened to RGB, and alpha flattened onto white when the
// target has no alpha.
#pragma once

#include <cstdint>

#include "rows/image_info.h"

namespace pixmorph {

class RowConverter {
 public:
  RowConverter(const ImageInfo& source, PixelLayout target);
  bool identity() const { return identity_; }
  void convert(const uint8_t* src, uint8_t* dst, uint32_t width) const;

  using RowFunction = void (*)(const uint8_t*, uint8_t*, uint32_t, const PaletteEntry*);

 private:
  bool identity_ = false;
  unsigned pixelBytes_ = 1;
  RowFunction function_ = nullptr;
  const PaletteEntry* palette_ = nullptr;
};

}  // namespace pixmorph
