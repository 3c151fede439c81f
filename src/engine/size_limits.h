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
// Metadata blocks (ICC, EXIF) larger than this are dropped rather than copied.
inline constexpr uint32_t kMaxMetadataBytes = 16u << 20;

// Rows handed from a decoder to an encoder at a time, aiming at this many bytes.
inline constexpr uint64_t kStripBytes = 256u << 10;
// What a conversion counts for the rows in flight (a strip as decoded and as
// converted), before anything else; wider strips count the rest when they come.
inline constexpr uint64_t kRowsInFlightBytes = 2 * kStripBytes;

}  // namespace pixmorph
