#include "png_whole_inflate.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "byte_order.h"
#include "error.h"

namespace pixmorph {
namespace {

constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// Bounds on what is walked over before and after the image data: real files have a
// handful of chunks there, and more sends the file down the streaming road.
constexpr int kMaxLeadingChunks = 100;
constexpr int kMaxTrailingTextChunks = 16;
constexpr uint32_t kMaxTrailingTextBytes = 64u << 10;

struct ChunkHead {
  uint32_t length = 0;
  uint8_t type[4] = {};
  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

ChunkHead readHead(InputFile& file) {
  uint8_t head[8];
  file.readExact(head, 8);
  ChunkHead chunk;
  chunk.length = load32be(head);
  std::memcpy(chunk.type, head + 4, 4);
  return chunk;
}

bool crcMatches(const ChunkHead& chunk, const uint8_t* data, InputFile& file) {
  uint8_t stored[4];
  file.readExact(stored, 4);
  uint32_t crc = libdeflate_crc32(0, chunk.type, 4);
  if (chunk.length) crc = libdeflate_crc32(crc, data, chunk.length);
  return crc == load32be(stored);
}

bool isLatin1Printable(uint8_t c) {
  return (c >= 32 && c <= 126) || c >= 161;
}

// A tEXt chunk whose keyword and text any reader accepts: a keyword of 1 to 79
// printable characters without leading, trailing or doubled spaces, and a text of
// printable characters and line feeds.
bool isPlainText(const uint8_t* data, uint32_t length) {
  const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, length));
  if (!zero) return false;
  const size_t keyword = size_t(zero - data);
  if (keyword == 0 || keyword > 79 || data[0] == ' ' || data[keyword - 1] == ' ') return false;
  for (size_t i = 0; i < keyword; ++i) {
    if (!isLatin1Printable(data[i])) return false;
    if (data[i] == ' ' && data[i + 1] == ' ') return false;
  }
  if (keyword + 1 == length) return false;
  for (size_t i = keyword + 1; i < length; ++i)
    if (!isLatin1Printable(data[i]) && data[i] != '\n') return false;
  return true;
}

// What follows the image data: tEXt chunks, then IEND, all with good CRCs.
bool trailingChunksArePlain(InputFile& file) {
  std::vector<uint8_t> data;
  for (int texts = 0;; ++texts) {
    const ChunkHead chunk = readHead(file);
    if (chunk.is("IEND")) return chunk.length == 0 && crcMatches(chunk, nullptr, file);
    if (!chunk.is("tEXt") || texts == kMaxTrailingTextChunks ||
        chunk.length > kMaxTrailingTextBytes)
      return false;
    data.resize(chunk.length);
    file.readExact(data.data(), chunk.length);
    if (!crcMatches(chunk, data.data(), file) || !isPlainText(data.data(), chunk.length))
      return false;
  }
}

bool inflateWhole(InputFile& file, size_t filteredRowBytes, uint32_t height, MemoryBudget& budget,
                  InflatedImage& image) {
  // The first IDAT, past the chunks the header reader has already checked.
  file.seek(8);
  ChunkHead chunk;
  for (int leading = 0;; ++leading) {
    if (leading == kMaxLeadingChunks) return false;
    chunk = readHead(file);
    if (chunk.length > kMaxChunkLength) return false;
    if (chunk.is("IDAT")) break;
    file.seek(file.tell() + uint64_t{chunk.length} + 4);
  }
  const uint64_t firstIdat = file.tell() - 8;

  // The IDAT run: one after another, none empty, together within the bound.
  const uint64_t inflatedBytes = uint64_t{filteredRowBytes} * height;
  uint64_t compressedBytes = 0;
  while (chunk.is("IDAT")) {
    if (chunk.length == 0 || chunk.length > kMaxChunkLength) return false;
    compressedBytes += chunk.length;
    if (compressedBytes + inflatedBytes > kWholeInflateBytes) return false;
    file.seek(file.tell() + uint64_t{chunk.length} + 4);
    chunk = readHead(file);
  }
  file.seek(file.tell() - 8);
  if (!trailingChunksArePlain(file)) return false;

  if (!budget.tryTake(inflatedBytes)) return false;
  MemoryHold rowsHold = MemoryHold::adopt(budget, inflatedBytes);
  if (!budget.tryTake(compressedBytes)) return false;
  MemoryHold compressedHold = MemoryHold::adopt(budget, compressedBytes);
  LargeBuffer compressed(compressedBytes);
  file.seek(firstIdat);
  for (size_t at = 0; at < compressedBytes;) {
    chunk = readHead(file);
    if (!chunk.is("IDAT") || chunk.length > compressedBytes - at) return false;
    file.readExact(compressed.data() + at, chunk.length);
    if (!crcMatches(chunk, compressed.data() + at, file)) return false;
    at += chunk.length;
  }

  std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!inflater) return false;
  LargeBuffer rows(inflatedBytes);
  size_t consumed = 0;
  // Exactly the image's bytes, from exactly the stream: no more, no less.
  if (libdeflate_zlib_decompress_ex(inflater.get(), compressed.data(), compressedBytes, rows.data(),
                                    inflatedBytes, &consumed, nullptr) != LIBDEFLATE_SUCCESS ||
      consumed != compressedBytes)
    return false;
  for (uint32_t y = 0; y < height; ++y)
    if (rows.data()[size_t{y} * filteredRowBytes] > 4) return false;

  image.rows = std::move(rows);
  image.hold = std::move(rowsHold);
  return true;
}

}  // namespace

bool inflateWholeImage(InputFile& file, size_t filteredRowBytes, uint32_t height,
                       MemoryBudget& budget, InflatedImage& image) {
  const uint64_t start = file.tell();
  try {
    if (inflateWhole(file, filteredRowBytes, height, budget, image)) return true;
  } catch (const ConvertError&) {
    // Left to the streaming road, which words the refusal.
  } catch (const std::bad_alloc&) {
    // Left to the streaming road, which needs a few rows only.
  }
  image = InflatedImage{};
  file.seek(start);
  return false;
}

}  // namespace pixmorph
