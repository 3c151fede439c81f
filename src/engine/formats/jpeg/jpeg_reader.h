// The JPEG decoder, also used directly by the JPEG-to-JPEG path that hands the
// decoded YCbCr planes to the encoder without a colour conversion.
#pragma once

#include <optional>
#include <vector>

#include "formats/shared/colour_profiles.h"
#include "rows/image_info.h"
#include "input/input_file.h"
#include "formats/jpeg/jpeg_block_arrays.h"
#include "formats/jpeg/jpeg_glue.h"
#include "memory/memory_budget.h"

namespace pixmorph {

class JpegDecoder {
 public:
  // Reads the header and metadata, and counts what libjpeg will hold in `budget`.
  JpegDecoder(InputFile& file, MemoryBudget& budget);
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  const ImageInfo& info() const { return info_; }
  jpeg_decompress_struct& cinfo() { return d_; }

  // Either scanlines (RGB, or BGR when asked, or grey) ...
  void startScanlines(bool bgr = false);
  void readRows(uint8_t* dst, size_t stride, uint32_t count);
  // ... or the raw component planes, as stored.
  void startRaw();
  JDIMENSION readRaw(JSAMPIMAGE planes, JDIMENSION maxRows);

 private:
  [[noreturn]] void fail() const;
  void checkWork(uint64_t fileSize);
  void finishIfComplete();

  // libjpeg's state, destroyed by its own destructor so that a constructor that
  // fails half-way releases it too.
  struct State {
    jpeg_decompress_struct d;
    JpegErrorManager errors;
    JpegDecodeWatch watch;
    JpegFileSource source;
    JpegBlockArrays blockArrays;
    bool created = false;
    ~State() {
      if (created) jpeg_destroy_decompress(&d);
    }
  };

  InputFile& file_;
  State state_{};
  jpeg_decompress_struct& d_ = state_.d;
  JpegErrorManager& errors_ = state_.errors;
  MemoryHold libjpegHold_;  // libjpeg's buffers: the coefficients of a multi-scan image, its rows
  bool cmyk_ = false;
  ImageInfo info_;
  std::vector<uint8_t> cmykRow_;
  // CMYK with a CMYK profile goes through it; without one each ink darkens.
  std::optional<CmykToRgb> cmykToRgb_;
  std::vector<JSAMPROW> rowPointers_;
  uint32_t nextRow_ = 0;
  bool finished_ = false;
};

}  // namespace pixmorph
