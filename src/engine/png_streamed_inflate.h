// The road for reading a larger PNG: the image data of a plainly well-formed,
// non-interlaced file (png_image_data.h) read a piece at a time, every chunk's CRC
// checked as its end is read, and inflated with zlib (which checks the Adler-32) a
// block of rows at a time, in memory that does not grow with the image's height. It
// may inflate on a thread of its own, a block ahead of the rows asked for, so that
// inflating and the work on the rows (unfiltering, encoding) run side by side.
//
// Like the whole-image road it words nothing: when the data turns out damaged, short,
// longer than the image or with a filter type past 4, it says so by giving no row,
// and the reader hands the file to libspng from the row it has reached.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "input_file.h"
#include "png_image_data.h"

namespace pixmorph {

class StreamedImageData {
 public:
  // What it holds besides the zlib state: the input piece and two blocks of rows.
  static uint64_t heldBytes(size_t filteredRowBytes, uint32_t height);

  // Reads nothing until the first row is asked for.
  StreamedImageData(InputFile& file, const PngImageDataRun& run, size_t filteredRowBytes,
                    uint32_t height);
  // Stops the inflating thread, if any, after the block it is inflating.
  ~StreamedImageData();
  StreamedImageData(const StreamedImageData&) = delete;
  StreamedImageData& operator=(const StreamedImageData&) = delete;

  // From now on inflates on a thread of its own, which alone reads the file until
  // this object goes. Only before the first row; returns whether it started.
  bool workAhead();

  // The next row as stored, its filter type first. The row above it (all zeros above
  // the first) lies just before it in memory, as the caller left it: rows are
  // unfiltered in place. Null when the data is not what the header promised; the
  // rows of the last block come only once the stream's end and checksums are checked.
  uint8_t* nextRow();
  // The row after the one last given, when it is in the same block (so that the caller
  // may work on two rows at once), or null. nextRow() gives it all the same.
  uint8_t* peekRow() {
    if (current_ < 0 || nextInBlock_ == blocks_[current_].rows) return nullptr;
    return blocks_[current_].bytes.data() + rowBytes_ * (1 + nextInBlock_);
  }

 private:
  enum class State { Free, Ready, Failed, InUse };
  struct Block {
    std::vector<uint8_t> bytes;  // the row above the block, then its rows
    uint32_t rows = 0;
    State state = State::Free;
  };

  bool fill(Block& block);
  bool fillRows(Block& block);
  bool finishStream();
  bool streamEndsWithData();
  void keepLastRead(uint8_t byte);
  bool readInput();
  void inflateAhead();
  Block* takeNextBlock();

  InputFile& file_;
  const size_t rowBytes_;  // with the filter byte
  const uint32_t blockRows_;
  uint64_t position_;       // in the file, of the next byte to read
  uint64_t unreadBytes_;    // of the run's data
  uint64_t chunkLeft_ = 0;  // data bytes of the current IDAT still to read
  uint32_t crc_ = 0;        // of the current IDAT so far
  z_stream zlib_{};
  bool zlibReady_ = false;
  std::vector<uint8_t> input_;
  size_t lastPiece_ = 0;   // bytes of input_ read from the file
  uint8_t lastRead_[4]{};  // by zlib, before input_'s piece
  uint32_t adler_ = 1;     // of the rows inflated
  uint32_t rowsLeft_;      // not yet inflated

  // The reader's side.
  Block blocks_[2];
  int current_ = -1;  // the block rows are given from; none before the first
  uint32_t nextInBlock_ = 0;
  bool failed_ = false;

  // The inflating thread's, when there is one.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pixmorph
