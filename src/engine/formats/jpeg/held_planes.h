// The decoded Y, Cb and Cr planes of a whole YCbCr JPEG, held so that several outputs
// can be made from one decoding: JPEGs straight from the planes, everything else
// from RGB rows made the way libjpeg's decoder makes them.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "formats/jpeg/jpeg_reader.h"
#include "formats/jpeg/jpeg_recompress.h"
#include "memory/large_buffer.h"
#include "memory/memory_budget.h"
#include "rows/row_source.h"

namespace pixmorph {

class HeldPlanes {
 public:
  // Bytes the planes of an image of `shape` take.
  static uint64_t bytesFor(const YccShape& shape, const jpeg_decompress_struct& d);
  // Room for every iMCU row of `decoder` (started raw; `shape` from it), decoded
  // afterwards pass by pass with decodePass(); `hold` counts bytesFor() bytes.
  HeldPlanes(const jpeg_decompress_struct& decoder, const YccShape& shape, MemoryHold hold);
  HeldPlanes(const HeldPlanes&) = delete;
  HeldPlanes& operator=(const HeldPlanes&) = delete;

  const YccShape& shape() const { return shape_; }
  // How many iMCU rows the planes hold.
  size_t passes() const { return passes_; }
  // Decodes the next iMCU row, `pass`, of `decoder`.
  void decodePass(JpegDecoder& decoder, size_t pass);
  // Copies iMCU row `pass` into `planes`, as ReadPlanes fills them.
  void copyPass(size_t pass, JSAMPIMAGE planes) const;
  // `count` rows from `firstRow` in RGB (BGR with `bgr`), sample for sample what
  // libjpeg's decoder gives with its default (fancy) upsampling and colour conversion.
  void colourRows(uint32_t firstRow, uint32_t count, uint8_t* dst, size_t stride, bool bgr) const;

 private:
  const uint8_t* row(int component, size_t y) const {
    return planes_[component].data() + y * shape_.columns[component];
  }

  YccShape shape_;
  size_t passes_ = 0;
  MemoryHold hold_;
  std::array<LargeBuffer, 3> planes_;
};

// Rows of the held planes as RGB (or BGR), described by `info` (the decoder's, whose
// layout it sets to Rgb8 or Bgr8). The planes must outlive the source. Before reading
// rows up to `endRow` (exclusive) the source calls awaitRows(endRow).
std::unique_ptr<RowSource> makeHeldPlanesSource(const HeldPlanes& planes, ImageInfo info, bool bgr,
                                                std::function<void(uint32_t endRow)> awaitRows);

}  // namespace pixmorph
