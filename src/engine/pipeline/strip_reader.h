// The strips of rows a conversion moves from its decoder to its encoder. Read ahead on a
// thread of their own, the next strip is decoded while the encoder takes the last one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rows/row_source.h"

namespace pixmorph {

class StripReader {
 public:
  // Strips of `strip` rows of `rowBytes` bytes (the last may be shorter) from the top of
  // `source`. `ahead`: read on a thread of this object's own, one strip ahead, holding
  // two strips instead of one; the source is then used only on that thread until this
  // object goes.
  StripReader(RowSource& source, size_t rowBytes, uint32_t strip, bool ahead);
  // Stops the reading thread (after the strip it is reading) and joins it.
  ~StripReader();
  StripReader(const StripReader&) = delete;
  StripReader& operator=(const StripReader&) = delete;

  // The next strip's rows, `rowBytes` apart, valid until the next call; throws what the
  // source threw reading them.
  const uint8_t* next();
  // How many rows the strip from `firstRow` on has.
  uint32_t rowsInStrip(uint32_t firstRow) const {
    return firstRow + strip_ <= height_ ? strip_ : height_ - firstRow;
  }

 private:
  struct Ahead;
  RowSource& source_;
  const size_t rowBytes_;
  const uint32_t strip_;
  const uint32_t height_;
  uint32_t nextRow_ = 0;
  std::unique_ptr<uint8_t[]> rows_;  // read on the caller's thread
  std::unique_ptr<Ahead> ahead_;
};

}  // namespace pixmorph
