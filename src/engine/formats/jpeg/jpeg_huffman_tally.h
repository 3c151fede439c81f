// Optimised Huffman tables cost libjpeg a first pass over every block that counts the
// symbols the second pass will write; its counting walks the 63 AC coefficients one
// by one with a branch on each, a fifth of a JPEG encode. This counts the same symbols
// from a mask of the nonzero coefficients and builds the tables with libjpeg's own
// routine, so the file is byte for byte the one libjpeg alone writes.
#pragma once

#include <array>
#include <cstdint>

#include "formats/jpeg/jpeg_glue.h"

struct jpeg_entropy_encoder;

namespace pixmorph {

class JpegHuffmanTally {
 public:
  // Takes over the counting pass of `cinfo`, a sequential Huffman compressor that
  // jpeg_start_compress has just started with optimised tables and no restart markers;
  // does nothing otherwise. This object must outlive the pass (the first rows written).
  void install(j_compress_ptr cinfo);

 private:
  // Our encoder stands in cinfo->entropy during the counting pass; libjpeg's is put
  // back when the pass ends, before its writing pass starts.
  struct Entropy {
    void (*startPass)(j_compress_ptr, boolean);
    boolean (*encodeMcu)(j_compress_ptr, JBLOCKROW*);
    void (*finishPass)(j_compress_ptr);
    JpegHuffmanTally* self;
  };

  static boolean countMcu(j_compress_ptr cinfo, JBLOCKROW* mcu);
  static void finishCounting(j_compress_ptr cinfo);
  static void startPass(j_compress_ptr cinfo, boolean gatherStatistics);
  static JpegHuffmanTally& of(j_compress_ptr cinfo);

  Entropy entropy_{};
  jpeg_entropy_encoder* libjpegs_ = nullptr;
  std::array<int, MAX_COMPS_IN_SCAN> lastDc_{};
  std::array<std::array<long, 257>, NUM_HUFF_TBLS> dcCounts_{};
  std::array<std::array<long, 257>, NUM_HUFF_TBLS> acCounts_{};
};

}  // namespace pixmorph
