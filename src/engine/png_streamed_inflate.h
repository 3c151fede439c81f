// The road for reading a larger PNG: the image data of a plainly well-formed,
// non-interlaced file (png_image_data.h) read a piece at a time, every chunk's CRC
// checked as its end is read, and inflated with zlib (which checks the Adler-32) a
// block of rows at a time, in memory that does not grow with the image's height.
//
// Like the whole-image road it words nothing: when the data turns out damaged, short,
// longer than the image or with a filter type past 4, it says so by giving no row,
// and the reader hands the file to libspng from the row it has reached.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input_file.h"
#include "memory_budget.h"
#include "png_image_data.h"

namespace pixmorph {

class StreamedImageData {
 public:
  // What it holds besides the zlib state: the input piece and a block of rows.
  static uint64_t heldBytes(size_t filteredRowBytes, uint32_t height);

  // Reads nothing until the first row is asked for.
  StreamedImageData(InputFile& file, const PngImageDataRun& run, size_t filteredRowBytes,
                    uint32_t height);
  ~StreamedImageData();
  StreamedImageData(const StreamedImageData&) = delete;
  StreamedImageData& operator=(const StreamedImageData&) = delete;

  // The next row as stored, its filter type first. The row above it (all zeros above
  // the first) lies just before it in memory, as the caller left it: rows are
  // unfiltered in place. Null when the data is not what the header promised; the
  // rows of the last block come only once the stream's end and checksums are checked.
  uint8_t* nextRow();

 private:
  bool inflateBlock();
  bool finishStream();
  bool readInput();

  InputFile& file_;
  const size_t rowBytes_;    // with the filter byte
  const uint32_t blockRows_;
  uint64_t position_;        // in the file, of the next byte to read
  uint64_t unreadBytes_;     // of the run's data
  uint64_t chunkLeft_ = 0;   // data bytes of the current IDAT still to read
  uint32_t crc_ = 0;         // of the current IDAT so far
  z_stream zlib_{};
  bool zlibReady_ = false;
  std::vector<uint8_t> input_;
  std::vector<uint8_t> block_;  // the row above the block, then its rows
  uint32_t rowsLeft_;           // not yet inflated
  uint32_t rowsInBlock_ = 0;
  uint32_t nextInBlock_ = 0;
  bool failed_ = false;
};

}  // namespace pixmorph
