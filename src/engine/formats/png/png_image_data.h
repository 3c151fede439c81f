// Where a plainly well-formed PNG keeps its image data. The reader's fast roads
// (png_whole_inflate.h, png_streamed_inflate.h) read only such files and leave the
// rest to libspng, which words what is wrong with them.
#pragma once

#include <cstdint>
#include <cstring>

#include "input/input_file.h"

namespace pixmorph {

struct PngChunkHead {
  uint32_t length = 0;
  uint8_t type[4] = {};
  bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// Reads a chunk's length and type at the file's position.
PngChunkHead readChunkHead(InputFile& file);

// The CRC of a chunk's type, to be continued over its data.
uint32_t chunkTypeCrc(const PngChunkHead& chunk);

// Reads the CRC stored after a chunk's data and compares it with `crc`.
bool storedCrcIs(uint32_t crc, InputFile& file);

// The run of IDAT chunks: where its first header starts and its data bytes together.
struct PngImageDataRun {
  uint64_t firstChunk = 0;
  uint64_t compressedBytes = 0;
};

// Walks the chunks from the signature: a bounded number before the image data, the
// IDAT run (one after another, none empty), and then nothing but plain tEXt chunks and
// IEND, their CRCs good. False for anything else. The file's position is left anywhere.
bool findPlainImageData(InputFile& file, PngImageDataRun& run);

}  // namespace pixmorph
