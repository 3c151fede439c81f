#include "formats/png/png_streamed_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "base/error.h"
#include "formats/png/png_unfilter.h"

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

// Inflating ahead, the inflating thread also unfilters the left part of each row, and
// the caller's thread the rest before it encodes the rows. The inflating thread's part
// starts at an eighth of the row and moves by a 64th: narrower when the caller has had
// to wait for a block, wider when the inflating thread has had to wait for a free one.
// Waits, not times, since a thread's time is what others on the machine leave it.
constexpr size_t kFirstLeftPart = 8;
constexpr size_t kLeftStep = 64;
// Widening costs the inflating thread a wait for the caller to finish the row above
// (beyond what it did of it), so it widens at most once in this many blocks.
constexpr uint64_t kBlocksBetweenWidenings = 16;

}  // namespace

uint64_t StreamedImageData::heldBytes(size_t filteredRowBytes, uint32_t height) {
  return kInputBytes +
         kMostBlocks * uint64_t{filteredRowBytes} * (blockRowsFor(filteredRowBytes, height) + 1);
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

bool StreamedImageData::workAhead(unsigned pixelBytes) {
  if (current_ >= 0 || thread_.joinable() || pixelBytes == 0) return false;
  pixelBytes_ = pixelBytes;
  blockCount_ = kMostBlocks;
  leftBytes_ = (rowBytes_ - 1) / kFirstLeftPart / pixelBytes * pixelBytes;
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
    if (current_ >= 0 && thread_.joinable()) finishBlock();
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
  Block& next = blocks_[current_ < 0 ? 0 : (current_ + 1) % blockCount_];
  if (thread_.joinable()) {
    std::unique_lock lock(mutex_);
    // A wait while the inflating thread widens its part, or makes up the lead it lost
    // to it, is that widening's cost, and no sign that the thread is the slower.
    if (next.state != State::Ready && next.state != State::Failed &&
        blocksFinished_ >= waitsCountFrom_)
      ++callerWaits_;
    changed_.wait(lock, [&] { return next.state == State::Ready || next.state == State::Failed; });
    if (next.state == State::Failed) return nullptr;
    next.state = State::InUse;
    return &next;
  }
  if (!fill(next)) return nullptr;
  next.state = State::InUse;
  return &next;
}

// Tells the inflating thread that the caller is done with the current block.
void StreamedImageData::finishBlock() {
  {
    std::lock_guard lock(mutex_);
    ++blocksFinished_;
  }
  changed_.notify_all();
}

void StreamedImageData::inflateAhead() {
  for (uint64_t index = 0;; ++index) {
    Block& block = blocks_[index % blockCount_];
    {
      std::unique_lock lock(mutex_);
      if (block.state != State::Free) ++inflaterWaits_;
      changed_.wait(lock, [&] { return stopping_ || block.state == State::Free; });
      if (stopping_) return;
    }
    bool filled = fill(block);
    if (filled && !unfilterLeftParts(block, index)) return;  // stopping
    {
      std::lock_guard lock(mutex_);
      block.state = filled ? State::Ready : State::Failed;
    }
    changed_.notify_all();
    if (!filled || rowsLeft_ == 0) return;
  }
}

// Unfilters the left part of every row of the block, the `index`th from the first,
// narrowed by a step if the caller has waited for a block since the last, widened by
// one if this thread has (and it has not widened of late). Returns false when told to
// stop.
bool StreamedImageData::unfilterLeftParts(Block& block, uint64_t index) {
  const size_t rawBytes = rowBytes_ - 1;
  const uint8_t* firstAbove = block.bytes.data() + 1;  // zeros above the first block
  if (index > 0) {
    const Block& before = blocks_[(index - 1) % blockCount_];
    firstAbove = before.bytes.data() + rowBytes_ * before.rows + 1;
    const size_t step = std::max<size_t>(rawBytes / kLeftStep / pixelBytes_, 1) * pixelBytes_;
    std::unique_lock lock(mutex_);
    const bool callerWaited = callerWaits_ > seenCallerWaits_;
    const bool inflaterWaited = inflaterWaits_ > seenInflaterWaits_;
    seenCallerWaits_ = callerWaits_;
    seenInflaterWaits_ = inflaterWaits_;
    if (callerWaited) {
      leftBytes_ -= std::min(leftBytes_, step);
    } else if (inflaterWaited && leftBytes_ < rawBytes &&
               index >= widenedAt_ + kBlocksBetweenWidenings) {
      leftBytes_ = std::min(leftBytes_ + step, rawBytes);
      widenedAt_ = index;
      // The caller's waits while this thread makes up its lead are widening's cost.
      waitsCountFrom_ = index + kMostBlocks;
      // The row above, beyond the part this thread did of it, is the caller's.
      changed_.wait(lock, [&] { return stopping_ || blocksFinished_ >= index; });
      if (stopping_) return false;
    }
  }
  uint8_t* const rows = block.bytes.data() + rowBytes_;
  for (uint32_t y = 0; y < block.rows; y += 2) {
    uint8_t* row = rows + rowBytes_ * y;
    const uint8_t* above = y ? row - rowBytes_ + 1 : firstAbove;
    if (y + 1 < block.rows)
      unfilterTwoRowParts(row[0], row + 1, row[rowBytes_], row + rowBytes_ + 1, above, 0,
                          leftBytes_, pixelBytes_);
    else
      unfilterRowPart(row[0], row + 1, above, 0, leftBytes_, pixelBytes_);
  }
  block.unfiltered = leftBytes_;
  return true;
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
