// A decoder seen from the pipeline: image facts first, then rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image_info.h"

namespace pixmorph {

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const ImageInfo& info() const = 0;
  // Writes the next `count` rows, top to bottom, in info().layout, `stride` bytes apart.
  // Throws ConvertError (read side) on bad data.
  virtual void readRows(uint8_t* dst, size_t stride, uint32_t count) = 0;
};

}  // namespace pixmorph
