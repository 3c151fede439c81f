// Bounds applied to every image before anything is allocated for it.
#pragma once

#include <cstdint>

namespace pixmorph {

// Largest image we accept: 2^28 pixels (268 megapixels, e.g. 16384 x 16384). Larger
// headers are refused as "Image too large" so that a lying header cannot make us
// allocate gigabytes.
inline constexpr uint64_t kMaxPixels = uint64_t{1} << 28;
// Largest side we accept; keeps row sizes well inside 32 bits for every layout.
inline constexpr uint32_t kMaxSide = 1u << 20;
// Largest decoded image we hold in memory whole (interlaced PNG, an image turned
// upright); beyond it a conversion is refused as "Image too large".
inline constexpr uint64_t kMaxHeldBytes = uint64_t{1} << 30;
// Metadata blocks (ICC, EXIF) larger than this are dropped rather than copied.
inline constexpr uint32_t kMaxMetadataBytes = 16u << 20;

// Rows handed from a decoder to an encoder at a time, aiming at this many bytes.
inline constexpr uint64_t kStripBytes = 256u << 10;

}  // namespace pixmorph
