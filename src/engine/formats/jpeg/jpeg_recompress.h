// JPEG to JPEG without a round trip through RGB: the decoded Y, Cb and Cr planes go
// straight to the encoder when the input is YCbCr with the chroma sampling the
// output wants (or one it can halve) and needs no turning.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "output/atomic_output.h"
#include "rows/image_info.h"
#include "input/input_file.h"
#include "formats/jpeg/jpeg_glue.h"
#include "memory/memory_budget.h"

namespace pixmorph {

// How a YCbCr image's chroma relates to its luma.
enum class ChromaSampling { Other, S420, S422, S444 };

// The planes of a YCbCr JPEG as libjpeg hands them out in raw mode, one iMCU row
// (8 or 16 luma rows) at a time.
struct YccShape {
  ChromaSampling sampling = ChromaSampling::Other;
  uint32_t width = 0, height = 0;
  std::array<size_t, 3> columns{};   // samples a row of each component holds (whole blocks)
  std::array<size_t, 3> passRows{};  // rows of each component per iMCU row

  // Other for anything but three YCbCr components at 4:2:0, 4:2:2 or 4:4:4.
  static YccShape of(const jpeg_decompress_struct& d);
};

// Whether an image of this sampling is written at `quality` straight from its planes:
// chroma handed over as it is, or halved. Widening it is left to the decoder's
// upsampling (through RGB), which is smoother.
bool planesServe(ChromaSampling sampling, int quality);

// Fills planes[c] (passRows[c] rows of columns[c] samples) with the next iMCU row.
using ReadPlanes = std::function<void(JSAMPIMAGE planes)>;

// Writes the JPEG at `quality` from planes of `shape` (planesServe must hold), with the
// metadata of `image`.
void encodeFromPlanes(const YccShape& shape, const ImageInfo& image, int quality,
                      const std::string& outputPath, Placement placement, MemoryBudget& budget,
                      const ReadPlanes& read);

// Returns false (having written nothing) when the fast path does not apply.
bool recompressJpeg(InputFile& file, const std::string& outputPath, int quality,
                    Placement placement, MemoryBudget& budget);

}  // namespace pixmorph
