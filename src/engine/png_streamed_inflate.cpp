#include "png_streamed_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "error.h"

namespace pixmorph {
namespace {

constexpr size_t kInputBytes = 128u << 10;
// Rows are inflated into blocks of about this size: large enough that zlib's fast
// loop runs on, small enough to stay in cache for the unfiltering that follows.
constexpr size_t kBlockBytes = 256u << 10;

// An even number where it can be: the reader unfilters rows two at a time.
uint32_t blockRowsFor(size_t filteredRowBytes, uint32_t height) {
  const uint64_t rows = std::max<uint64_t>(kBlockBytes / filteredRowBytes, 1);
  return static_cast<uint32_t>(
      std::clamp<uint64_t>(rows + rows % 2, 1, std::max<uint32_t>(height, 1)));
}

}  // namespace

uint64_t StreamedImageData::heldBytes(size_t filteredRowBytes, uint32_t height) {
  return kInputBytes +
         2 * uint64_t{filteredRowBytes} * (blockRowsFor(filteredRowBytes, height) + 1);
}

StreamedImageData::StreamedImageData(InputFile& file, const PngImageDataRun& run,
                                     size_t filteredRowBytes, uint32_t height)
    : file_(file),
      rowBytes_(filteredRowBytes),
      blockRows_(blockRowsFor(filteredRowBytes, height)),
      position_(run.firstChunk),
      unreadBytes_(run.compressedBytes),
      rowsLeft_(height) {}

StreamedImageData::~StreamedImageData() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  if (zlibReady_) inflateEnd(&zlib_);
}

bool StreamedImageData::workAhead() {
  if (current_ >= 0 || thread_.joinable()) return false;
  try {
    thread_ = std::thread(&StreamedImageData::inflateAhead, this);
  } catch (const std::system_error&) {
    return false;  // no thread to be had: inflate on the caller's
  }
  return true;
}

uint8_t* StreamedImageData::nextRow() {
  if (failed_) return nullptr;
  if (current_ < 0 || nextInBlock_ == blocks_[current_].rows) {
    Block* next = takeNextBlock();
    if (!next) {
      failed_ = true;
      return nullptr;
    }
    if (current_ >= 0) {
      // The last row of the block before is the row above this block's first.
      const Block& done = blocks_[current_];
      std::memcpy(next->bytes.data(), done.bytes.data() + rowBytes_ * done.rows, rowBytes_);
      {
        std::lock_guard lock(mutex_);
        blocks_[current_].state = State::Free;
      }
      changed_.notify_all();
    }
    current_ = int(next - blocks_);
    nextInBlock_ = 0;
  }
  return blocks_[current_].bytes.data() + rowBytes_ * (1 + nextInBlock_++);
}

// The block after the current one, inflated here or waited for; null when the data
// failed.
StreamedImageData::Block* StreamedImageData::takeNextBlock() {
  Block& next = blocks_[current_ < 0 ? 0 : current_ ^ 1];
  if (thread_.joinable()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return next.state == State::Ready || next.state == State::Failed; });
    if (next.state == State::Failed) return nullptr;
    next.state = State::InUse;
    return &next;
  }
  if (!fill(next)) return nullptr;
  next.state = State::InUse;
  return &next;
}

void StreamedImageData::inflateAhead() {
  for (int b = 0;; b ^= 1) {
    Block& block = blocks_[b];
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || block.state == State::Free; });
      if (stopping_) return;
    }
    const bool filled = fill(block);
    {
      std::lock_guard lock(mutex_);
      block.state = filled ? State::Ready : State::Failed;
    }
    changed_.notify_all();
    if (!filled || rowsLeft_ == 0) return;
  }
}

bool StreamedImageData::fill(Block& block) {
  try {
    return fillRows(block);
  } catch (const ConvertError&) {
    return false;  // a short read: libspng words it
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool StreamedImageData::fillRows(Block& block) {
  if (!zlibReady_) {
    if (inflateInit(&zlib_) != Z_OK) return false;
    zlibReady_ = true;
    // libdeflate's Adler-32 (below) is several times zlib's.
    if (inflateValidate(&zlib_, 0) != Z_OK) return false;
    input_.resize(kInputBytes);
  }
  // Zeros: above the first row there is a row of them.
  if (block.bytes.empty()) block.bytes.assign(rowBytes_ * (blockRows_ + 1), 0);
  block.rows = std::min(blockRows_, rowsLeft_);
  if (block.rows == 0) return false;
  uint8_t* const rows = block.bytes.data() + rowBytes_;
  zlib_.next_out = rows;
  const size_t bytes = rowBytes_ * block.rows;
  zlib_.avail_out = static_cast<uInt>(bytes);
  bool ended = false;
  while (zlib_.avail_out > 0) {
    if (zlib_.avail_in == 0 && !readInput()) return false;
    const int r = inflate(&zlib_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      if (zlib_.avail_out > 0) return false;  // the stream is short of the image
      ended = true;
      break;
    }
    if (r != Z_OK && !(r == Z_BUF_ERROR && zlib_.avail_in == 0)) return false;
  }
  adler_ = libdeflate_adler32(adler_, rows, bytes);
  for (uint32_t i = 0; i < block.rows; ++i)
    if (rows[rowBytes_ * i] > 4) return false;
  rowsLeft_ -= block.rows;
  if (rowsLeft_ > 0) return !ended;
  return ended ? streamEndsWithData() : finishStream();
}

// After the last row: the stream ends with nothing more inflated.
bool StreamedImageData::finishStream() {
  uint8_t spare;
  for (;;) {
    zlib_.next_out = &spare;
    zlib_.avail_out = 1;
    const int r = inflate(&zlib_, Z_NO_FLUSH);
    if (zlib_.avail_out == 0) return false;  // more data than the image's
    if (r == Z_STREAM_END) break;
    if (r == Z_BUF_ERROR && zlib_.avail_in == 0) {
      if (!readInput()) return false;
      continue;
    }
    if (r != Z_OK) return false;
  }
  return streamEndsWithData();
}

// At the stream's end: its Adler-32 (the last four bytes read) is that of the rows,
// and it ends exactly where the image data does.
bool StreamedImageData::streamEndsWithData() {
  const size_t read = static_cast<size_t>(zlib_.next_in - input_.data());
  for (size_t i = read - std::min<size_t>(read, 4); i < read; ++i) keepLastRead(input_[i]);
  const uint32_t stored = uint32_t{lastRead_[0]} << 24 | uint32_t{lastRead_[1]} << 16 |
                          uint32_t{lastRead_[2]} << 8 | lastRead_[3];
  return stored == adler_ && zlib_.avail_in == 0 && unreadBytes_ == 0 && chunkLeft_ == 0;
}

void StreamedImageData::keepLastRead(uint8_t byte) {
  std::memmove(lastRead_, lastRead_ + 1, 3);
  lastRead_[3] = byte;
}

// Reads the next piece of the run's data into input_; the CRC that closes a chunk is
// read and checked as soon as its last byte is.
bool StreamedImageData::readInput() {
  if (chunkLeft_ == 0) {
    if (unreadBytes_ == 0) return false;
    file_.seek(position_);
    const PngChunkHead chunk = readChunkHead(file_);
    if (!chunk.is("IDAT") || chunk.length == 0 || chunk.length > unreadBytes_) return false;
    chunkLeft_ = chunk.length;
    crc_ = chunkTypeCrc(chunk);
    position_ += 8;
  }
  // The piece before is read through; its last bytes may begin the Adler-32.
  for (size_t i = lastPiece_ - std::min<size_t>(lastPiece_, 4); i < lastPiece_; ++i)
    keepLastRead(input_[i]);
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(chunkLeft_, input_.size()));
  lastPiece_ = piece;
  file_.seek(position_);
  file_.readExact(input_.data(), piece);
  crc_ = libdeflate_crc32(crc_, input_.data(), piece);
  position_ += piece;
  chunkLeft_ -= piece;
  unreadBytes_ -= piece;
  if (chunkLeft_ == 0) {
    if (!storedCrcIs(crc_, file_)) return false;
    position_ += 4;
  }
  zlib_.next_in = input_.data();
  zlib_.avail_in = static_cast<uInt>(piece);
  return true;
}

}  // namespace pixmorph
