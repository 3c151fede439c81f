#include "png_streamed_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "error.h"

namespace pixmorph {
namespace {

constexpr size_t kInputBytes = 128u << 10;
// Rows are inflated into blocks of about this size: large enough that zlib's fast
// loop runs on, small enough to stay in cache for the unfiltering that follows.
constexpr size_t kBlockBytes = 256u << 10;

uint32_t blockRowsFor(size_t filteredRowBytes, uint32_t height) {
  return static_cast<uint32_t>(
      std::clamp<uint64_t>(kBlockBytes / filteredRowBytes, 1, std::max<uint32_t>(height, 1)));
}

}  // namespace

uint64_t StreamedImageData::heldBytes(size_t filteredRowBytes, uint32_t height) {
  return kInputBytes + uint64_t{filteredRowBytes} * (blockRowsFor(filteredRowBytes, height) + 1);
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
  if (zlibReady_) inflateEnd(&zlib_);
}

uint8_t* StreamedImageData::nextRow() {
  if (failed_) return nullptr;
  if (nextInBlock_ == rowsInBlock_) {
    bool inflated = false;
    try {
      inflated = inflateBlock();
    } catch (const ConvertError&) {
      // A short read: libspng words it.
    } catch (const std::bad_alloc&) {
    }
    if (!inflated) {
      failed_ = true;
      return nullptr;
    }
  }
  return block_.data() + rowBytes_ * (1 + nextInBlock_++);
}

bool StreamedImageData::inflateBlock() {
  if (!zlibReady_) {
    if (inflateInit(&zlib_) != Z_OK) return false;
    zlibReady_ = true;
    input_.resize(kInputBytes);
    block_.assign(rowBytes_ * (blockRows_ + 1), 0);
  } else {
    // The last row of the block before is the row above this block's first.
    std::memcpy(block_.data(), block_.data() + rowBytes_ * rowsInBlock_, rowBytes_);
  }
  rowsInBlock_ = std::min(blockRows_, rowsLeft_);
  nextInBlock_ = 0;
  if (rowsInBlock_ == 0) return false;
  uint8_t* const rows = block_.data() + rowBytes_;
  zlib_.next_out = rows;
  zlib_.avail_out = static_cast<uInt>(rowBytes_ * rowsInBlock_);
  while (zlib_.avail_out > 0) {
    if (zlib_.avail_in == 0 && !readInput()) return false;
    const int r = inflate(&zlib_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      if (zlib_.avail_out > 0) return false;  // the stream is short of the image
      break;
    }
    if (r != Z_OK && !(r == Z_BUF_ERROR && zlib_.avail_in == 0)) return false;
  }
  for (uint32_t i = 0; i < rowsInBlock_; ++i)
    if (rows[rowBytes_ * i] > 4) return false;
  rowsLeft_ -= rowsInBlock_;
  return rowsLeft_ > 0 || finishStream();
}

// After the last row: the stream ends with nothing more inflated, its Adler-32 good,
// and it ends exactly where the image data does.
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
  return zlib_.avail_in == 0 && unreadBytes_ == 0 && chunkLeft_ == 0;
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
  const size_t piece = static_cast<size_t>(std::min<uint64_t>(chunkLeft_, input_.size()));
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
