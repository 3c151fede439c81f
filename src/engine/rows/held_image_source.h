// Decoders whose codec hands over the whole image at once (libwebp, libavif) keep it
// here, rows packed in info().layout, and serve it to the pipeline row by row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rows/image_info.h"
#include "memory/large_buffer.h"
#include "memory/memory_budget.h"
#include "rows/row_source.h"

namespace pixmorph {

// Copies up to `count` rows from `nextRow` of a whole image held rows packed to `dst`,
// `stride` bytes apart, and moves `nextRow` on.
void copyPackedRows(const ImageInfo& info, const LargeBuffer& pixels, uint32_t& nextRow,
                    uint8_t* dst, size_t stride, uint32_t count);

class HeldImageSource : public RowSource {
 public:
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    copyPackedRows(info_, pixels_, nextRow_, dst, stride, count);
  }
  bool releaseWholeImage(LargeBuffer& pixels, MemoryHold& hold) override;

 protected:
  // The decoder's constructor fills these: the facts, then the image and its count.
  ImageInfo info_;
  MemoryHold pixelsHold_;
  LargeBuffer pixels_;

 private:
  uint32_t nextRow_ = 0;
};

}  // namespace pixmorph
