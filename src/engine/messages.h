// Messages written into the caller's buffer. The first five are the ones callers
// compare against; the rest name what went wrong as precisely as we know.
#pragma once

namespace pixmorph::messages {

inline constexpr const char* kNoError = "No Error";
inline constexpr const char* kUnsupportedOption = "Unsupported file format option";
inline constexpr const char* kInputFormatNotSupported = "Input file format not supported";
inline constexpr const char* kOutputFormatNotSupported = "Output file format not supported";
// Kept for completeness: every image can be written as JPG, so this never arises.
inline constexpr const char* kInvalidBitsPerPixel = "Invalid bits per pixel for this file format";

inline constexpr const char* kTruncated = "File is truncated";
inline constexpr const char* kTooLarge = "Image too large";
inline constexpr const char* kEmptyImage = "Image has no pixels";
inline constexpr const char* kOutOfMemory = "Not enough memory";

}  // namespace pixmorph::messages
