// The JPEG encoder, also driven directly with YCbCr planes by the JPEG-to-JPEG path.
#pragma once

#include <cstdio>
#include <vector>

#include "rows/image_info.h"
#include "formats/jpeg/jpeg_block_arrays.h"
#include "formats/jpeg/jpeg_huffman_tally.h"
#include "formats/jpeg/jpeg_glue.h"
#include "memory/memory_budget.h"

namespace pixmorph {

// Up to this size the Huffman tables are optimised (libjpeg then keeps every
// coefficient of the image for its second pass).
inline constexpr uint64_t kOptimizedHuffmanPixels = 16'000'000;

// Largest ICC profile JPEG can carry: 255 APP2 markers of 65,519 profile bytes.
inline constexpr size_t kMaxJpegIccBytes = size_t{255} * 65519;

class JpegEncoder {
 public:
  // Optimised Huffman tables are used only where their coefficient buffer fits `budget`.
  JpegEncoder(int quality, MemoryBudget& budget);
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  int quality() const { return quality_; }
  jpeg_compress_struct& cinfo() { return c_; }
  // Sets the image, quality, chroma sampling and Huffman choice. `input` is the
  // colour space of the rows or planes to come: JCS_GRAYSCALE, JCS_RGB or JCS_YCbCr.
  void setup(const ImageInfo& image, FILE* out, J_COLOR_SPACE input);
  // Starts the image and writes its EXIF (orientation set upright) and ICC profile.
  void start(const ImageInfo& image, bool rawData);
  void writeScanlines(const uint8_t* rows, size_t stride, uint32_t count);
  void writeRaw(JSAMPIMAGE planes, JDIMENSION rows);
  void finish();

 private:
  [[noreturn]] void fail() const;

  int quality_;
  MemoryBudget& budget_;
  MemoryHold coefficientHold_;
  // Declared before c_: libjpeg uses them until c_ is destroyed.
  JpegBlockArrays blockArrays_;
  JpegHuffmanTally huffmanTally_;
  jpeg_compress_struct c_;
  JpegErrorManager errors_;
  bool created_ = false;
  std::vector<JSAMPROW> rowPointers_;
};

}  // namespace pixmorph
