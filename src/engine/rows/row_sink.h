// An encoder seen from the pipeline: it names the layout it wants for an image,
// then takes rows top to bottom in that layout.
#pragma once

#include <cstdio>
#include <cstddef>
#include <cstdint>

#include "rows/image_info.h"

namespace pixmorph {

class RowSink {
 public:
  virtual ~RowSink() = default;
  // The layout this format stores the given image in (as close to it as the format allows).
  virtual PixelLayout targetLayout(const ImageInfo& source) const = 0;
  // `image` describes the rows to come (its layout is targetLayout()).
  virtual void begin(const ImageInfo& image, FILE* out) = 0;
  virtual void writeRows(const uint8_t* rows, size_t stride, uint32_t count) = 0;
  virtual void finish() = 0;
};

}  // namespace pixmorph
