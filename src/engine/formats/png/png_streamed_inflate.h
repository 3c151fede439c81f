// The road for reading a larger PNG: the image data of a plainly well-formed,
// non-interlaced file (png_image_data.h) read a piece at a time, every chunk's CRC
// checked as its end is read, and inflated with zlib (its Adler-32 checked too) a
// block of rows at a time, in memory that does not grow with the image's height. It
// may inflate on a thread of its own, a block ahead of the rows asked for, so that
// inflating and the work on the rows (unfiltering, encoding) run side by side; that
// thread then also unfilters the left part of each row, as much as keeps both threads
// equally busy.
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

#include "input/input_file.h"
#include "formats/png/png_image_data.h"

namespace pixmorph {

class StreamedImageData {
 public:
  // What it holds besides the zlib state: the input piece and the blocks of rows.
  static uint64_t heldBytes(size_t filteredRowBytes, uint32_t height);

  // Reads nothing until the first row is asked for.
  StreamedImageData(InputFile& file, const PngImageDataRun& run, size_t filteredRowBytes,
                    uint32_t height);
  // Stops the inflating thread, if any, after the block it is inflating.
  ~StreamedImageData();
  StreamedImageData(const StreamedImageData&) = delete;
  StreamedImageData& operator=(const StreamedImageData&) = delete;

  // From now on inflates on a thread of its own, which alone reads the file until
  // this object goes, and which unfilters the left part of each row (pixels of
  // `pixelBytes` bytes, as unfilterRowPart takes them). Only before the first row;
  // returns whether it started.
  bool workAhead(unsigned pixelBytes);

  // The next row as stored, its filter type first. The row above it (all zeros above
  // the first) lies just before it in memory, as the caller left it: rows are
  // unfiltered in place. Null when the data is not what the header promised; the
  // rows of the last block come only once the stream's end and checksums are checked.
  uint8_t* nextRow();
  // How many bytes at the start of the row last given (after its filter type) are
  // unfiltered already; the rest are the caller's to unfilter.
  size_t unfilteredBytes() const { return current_ < 0 ? 0 : blocks_[current_].unfiltered; }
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
    size_t unfiltered = 0;  // bytes at the start of each row
    State state = State::Free;
  };

  bool fill(Block& block);
  bool fillRows(Block& block);
  bool finishStream();
  bool streamEndsWithData();
  void keepLastRead(uint8_t byte);
  bool readInput();
  void inflateAhead();
  bool unfilterLeftParts(Block& block, uint64_t index);
  Block* takeNextBlock();
  void finishBlock();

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

  // The blocks in use, their states under the mutex: two, one given rows from while
  // the next is inflated; inflating ahead, the thread may be as many ahead as the rest,
  // enough to go on while the caller encodes (which it does a band of rows at a time).
  static constexpr unsigned kMostBlocks = 4;
  Block blocks_[kMostBlocks];
  unsigned blockCount_ = 2;

  // The reader's side.
  int current_ = -1;  // the block rows are given from; none before the first
  uint32_t nextInBlock_ = 0;
  bool failed_ = false;

  // The inflating thread's, when there is one.
  unsigned pixelBytes_ = 0;
  size_t leftBytes_ = 0;    // of each row, unfiltered on that thread
  uint64_t widenedAt_ = 0;  // the block where leftBytes_ last grew
  uint64_t seenCallerWaits_ = 0, seenInflaterWaits_ = 0;

  // Shared, under the mutex.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  uint64_t blocksFinished_ = 0;  // by the caller
  uint64_t callerWaits_ = 0;     // for a block, from the block waitsCountFrom_ on
  uint64_t inflaterWaits_ = 0;   // for a free block
  uint64_t waitsCountFrom_ = 1;  // the first block is always waited for
  std::thread thread_;
};

}  // namespace pixmorph
