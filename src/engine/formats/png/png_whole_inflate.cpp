/*
 * Reads a PNG's whole run of IDAT chunks into one buffer, checking each chunk's CRC, then inflates
 * it with a single libdeflate call into the filtered rows. The caller gets the rows and the budget
 * hold that counts them. Any refusal, whether returned or thrown, ends as a plain false with an
 * empty image.
 */
#include "formats/png/png_whole_inflate.h"

#include <libdeflate.h>

#include <memory>
#include <new>

#include "base/error.h"

namespace pixmorph {
namespace {

bool inflateWhole(InputFile& file, const PngImageDataRun& run, size_t filteredRowBytes,
                  uint32_t height, MemoryBudget& budget, InflatedImage& image) {
  // Computed in 64 bits so that a wide row times many rows cannot wrap: 3001 bytes by 1000 rows
  // gives 3,001,000.
  const uint64_t inflatedBytes = uint64_t{filteredRowBytes} * height;
  const uint64_t compressedBytes = run.compressedBytes;
  // Both buffers are alive at once, so their sum is what the cap limits.
  if (compressedBytes + inflatedBytes > kWholeInflateBytes) return false;

  // Each hold adopts its amount right after tryTake succeeds, so an early return below never
  // leaves a taken amount without its hold.
  if (!budget.tryTake(inflatedBytes)) return false;
  MemoryHold rowsHold = MemoryHold::adopt(budget, inflatedBytes);
  if (!budget.tryTake(compressedBytes)) return false;
  MemoryHold compressedHold = MemoryHold::adopt(budget, compressedBytes);
  LargeBuffer compressed(compressedBytes);
  file.seek(run.firstChunk);
  for (size_t at = 0; at < compressedBytes;) {
    const PngChunkHead chunk = readChunkHead(file);
    // A non-IDAT chunk before the total is reached, or a chunk running past it, means the run is
    // not what was measured.
    if (!chunk.is("IDAT") || chunk.length > compressedBytes - at) return false;
    file.readExact(compressed.data() + at, chunk.length);
    // The CRC is seeded with the chunk type and then covers the data just read, and is checked
    // against the CRC stored after it.
    if (!storedCrcIs(libdeflate_crc32(chunkTypeCrc(chunk), compressed.data() + at, chunk.length),
                     file))
      return false;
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
  // Each row starts with its filter byte; rejecting anything above 4 here means unfiltering later
  // sees only types 0 to 4.
  for (uint32_t y = 0; y < height; ++y)
    if (rows.data()[size_t{y} * filteredRowBytes] > 4) return false;

  // Only the rows' hold travels with the image; the compressed data's hold ends when this function
  // returns.
  image.rows = std::move(rows);
  image.hold = std::move(rowsHold);
  return true;
}

}  // namespace

bool inflateWholeImage(InputFile& file, const PngImageDataRun& run, size_t filteredRowBytes,
                       uint32_t height, MemoryBudget& budget, InflatedImage& image) {
  try {
    if (inflateWhole(file, run, filteredRowBytes, height, budget, image)) return true;
  } catch (const ConvertError&) {
    // Left to libspng, which words the refusal.
  } catch (const std::bad_alloc&) {
    // Left to the roads that need a few rows only.
  }
  // Clears anything a partial attempt may have moved in, so that false always comes with an empty
  // image.
  image = InflatedImage{};
  return false;
}

}  // namespace pixmorph
