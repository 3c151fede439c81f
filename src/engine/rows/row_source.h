// A decoder seen from the pipeline: image facts first, then rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

#include "rows/image_info.h"
#include "memory/large_buffer.h"
#include "memory/memory_budget.h"

namespace pixmorph {

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const ImageInfo& info() const = 0;
  // Writes the next `count` rows, top to bottom, in info().layout, `stride` bytes apart.
  // Throws ConvertError (read side) on bad data.
  virtual void readRows(uint8_t* dst, size_t stride, uint32_t count) = 0;
  // A source that holds its whole decoded image in info().layout, rows packed, may
  // hand it over with its count in the budget instead of being read (so that a
  // stage needing the whole image does not hold it twice). Returns false otherwise.
  virtual bool releaseWholeImage(LargeBuffer& /*pixels*/, MemoryHold& /*hold*/) { return false; }
  // Before the first row: a source whose decoding splits in two may do its first part
  // on a thread of its own, ahead of the rows asked for, which is then a better split
  // of the work than decoding a strip ahead. Returns whether it does.
  virtual bool workAhead() { return false; }
};

}  // namespace pixmorph
