// Encoders whose codec takes the whole picture at once (libwebp, libavif) gather the
// rows here, counted in the budget, and code them all in finish().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "rows/image_info.h"
#include "memory/large_buffer.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"

namespace pixmorph {

class GatheredImageSink : public RowSink {
 public:
  // 8-bit RGB, or RGBA where the source has alpha; BGR is kept, both codecs import it.
  PixelLayout targetLayout(const ImageInfo& source) const override;
  void begin(const ImageInfo& image, FILE* out) override;
  void writeRows(const uint8_t* rows, size_t stride, uint32_t count) override;

 protected:
  explicit GatheredImageSink(MemoryBudget& budget) : budget_(budget) {}
  // Gives the gathered rows back once the codec holds its own copy of them.
  void releaseRows();
  // Writes the coded file.
  void writeCoded(const uint8_t* bytes, size_t size);

  MemoryBudget& budget_;
  ImageInfo image_;
  LargeBuffer rows_;  // rows packed, in image_.layout

 private:
  FILE* out_ = nullptr;
  MemoryHold rowsHold_;
  uint32_t nextRow_ = 0;
};

}  // namespace pixmorph
