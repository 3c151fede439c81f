#include "formats/png/png_image_data.h"

#include <libdeflate.h>

#include <new>
#include <vector>

#include "base/byte_order.h"
#include "base/error.h"

namespace pixmorph {
namespace {

constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// Bounds on what is walked over before and after the image data: real files have a
// handful of chunks there, and more sends the file to libspng.
constexpr int kMaxLeadingChunks = 100;
constexpr int kMaxTrailingTextChunks = 16;
constexpr uint32_t kMaxTrailingTextBytes = 64u << 10;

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
    const PngChunkHead chunk = readChunkHead(file);
    if (chunk.is("IEND")) return chunk.length == 0 && storedCrcIs(chunkTypeCrc(chunk), file);
    if (!chunk.is("tEXt") || texts == kMaxTrailingTextChunks ||
        chunk.length > kMaxTrailingTextBytes)
      return false;
    data.resize(chunk.length);
    file.readExact(data.data(), chunk.length);
    if (!storedCrcIs(libdeflate_crc32(chunkTypeCrc(chunk), data.data(), chunk.length), file) ||
        !isPlainText(data.data(), chunk.length))
      return false;
  }
}

bool walk(InputFile& file, PngImageDataRun& run) {
  file.seek(8);
  PngChunkHead chunk;
  for (int leading = 0;; ++leading) {
    if (leading == kMaxLeadingChunks) return false;
    chunk = readChunkHead(file);
    if (chunk.length > kMaxChunkLength) return false;
    if (chunk.is("IDAT")) break;
    file.seek(file.tell() + uint64_t{chunk.length} + 4);
  }
  run.firstChunk = file.tell() - 8;
  run.compressedBytes = 0;
  while (chunk.is("IDAT")) {
    if (chunk.length == 0 || chunk.length > kMaxChunkLength) return false;
    run.compressedBytes += chunk.length;
    const uint64_t next = file.tell() + uint64_t{chunk.length} + 4;
    if (next > file.size()) return false;
    file.seek(next);
    chunk = readChunkHead(file);
  }
  file.seek(file.tell() - 8);
  return trailingChunksArePlain(file);
}

}  // namespace

PngChunkHead readChunkHead(InputFile& file) {
  uint8_t head[8];
  file.readExact(head, 8);
  PngChunkHead chunk;
  chunk.length = load32be(head);
  std::memcpy(chunk.type, head + 4, 4);
  return chunk;
}

uint32_t chunkTypeCrc(const PngChunkHead& chunk) {
  return libdeflate_crc32(0, chunk.type, 4);
}

bool storedCrcIs(uint32_t crc, InputFile& file) {
  uint8_t stored[4];
  file.readExact(stored, 4);
  return crc == load32be(stored);
}

bool findPlainImageData(InputFile& file, PngImageDataRun& run) {
  try {
    return walk(file, run);
  } catch (const ConvertError&) {
    return false;  // a short file
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace pixmorph
