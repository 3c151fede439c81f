// Bounds applied to every image before anything is allocated for it.
#pragma once

#include <cstdint>

namespace pixmorph {

// Largest sides each format can store. Within them the memory budget decides: a
// conversion that streams rows needs a few rows whatever the height, one that must
// hold the image (turned upright, interlaced) needs all of it, and each is refused
// as "Image too large" only when what it needs passes kMaxHeldBytes. Rows therefore
// stay far below 2^32 bytes, so offsets within a row fit 32 bits.
inline constexpr uint32_t kMaxJpegSide = 65535;
inline constexpr uint32_t kMaxGifSide = 65535;
inline constexpr uint32_t kMaxPngSide = 0x7FFFFFFFu;
inline constexpr uint32_t kMaxBmpSide = 0x7FFFFFFFu;
// The codecs that decode a whole image or tile at once (WebP, AVIF, HEIF, TIFF tiles and
// whole-page reads) are handed these limits before they allocate; within them the
// memory budget decides as for the others.
inline constexpr uint64_t kMaxCodecPixels = uint64_t{1} << 28;
inline constexpr uint32_t kMaxCodecSide = 1u << 20;
// The fuzz build accepts far smaller images (a quarter megapixel, sides up to
// 4096), so that each input decodes in a millisecond and the fuzzer goes deep
// instead of filling in the huge images its mutations declare.
#ifdef PIXMORPH_FUZZ_LIMITS
inline constexpr uint64_t kFuzzMaxPixels = uint64_t{1} << 18;
inline constexpr uint32_t kFuzzMaxSide = 1u << 12;
#endif
// Most one conversion may hold at once: decoded images held whole (interlaced
// PNG, an image turned upright), the codecs' own buffers (libjpeg's coefficients),
// the rows in flight. Beyond it a conversion is refused as "Image too large".
inline constexpr uint64_t kMaxHeldBytes = uint64_t{1} << 30;
// Most scans a JPEG may have. Encoders write up to a dozen or two; every scan of a
// progressive image is a pass over its whole coefficient buffer, so a small file of
// thousands of scans would otherwise keep a conversion busy for minutes.
inline constexpr int kMaxJpegScans = 100;
// Most work a JPEG may cost, in blocks (8x8 samples of one component) passed over by
// a scan or turned into pixels: what a file of its size can legitimately need, with
// room for any real encoder, and never less than a floor that every ordinary image
// fits. An arithmetic-coded image of one flat colour takes next to no bytes, so
// without this a file of 2 KB could ask for a hundred passes over 268 megapixels.
// A unit costs up to a quarter microsecond (turned into a PNG): the floor is about a
// second, and a Huffman-coded file needs at least a bit or two a block and scan.
inline constexpr uint64_t kJpegWorkFloor = uint64_t{4} << 20;
inline constexpr uint64_t kJpegWorkPerByte = 64;
// Most libjpeg may hold in coefficients for a multi-scan JPEG, in the same way.
inline constexpr uint64_t kJpegCoefficientBytesFloor = uint64_t{160} << 20;
inline constexpr uint64_t kJpegCoefficientBytesPerByte = 1024;
// Metadata blocks (ICC, EXIF) larger than this are dropped rather than copied.
inline constexpr uint32_t kMaxMetadataBytes = 16u << 20;
// Largest chunk other than image data libspng reads (larger ancillary ones are
// skipped), and the most it keeps of them: an ICC profile, inflated, and an EXIF
// block of the largest size we carry, with room for the small chunks.
inline constexpr uint32_t kPngChunkBytes = kMaxMetadataBytes + (64u << 10);
inline constexpr uint32_t kPngChunkCacheBytes = 2 * kMaxMetadataBytes + (1u << 20);

// Rows handed from a decoder to an encoder at a time, aiming at this many bytes.
inline constexpr uint64_t kStripBytes = 256u << 10;
// What a conversion counts for the rows in flight (a strip as decoded and as
// converted), before anything else; wider strips count the rest when they come.
inline constexpr uint64_t kRowsInFlightBytes = 2 * kStripBytes;

}  // namespace pixmorph
