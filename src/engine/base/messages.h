// Messages written into the caller's buffer. The first five are the ones callers
// compare against; the rest name what went wrong as precisely as we know.
#pragma once

#include "include/pixmorph.h"

namespace pixmorph::messages {

inline constexpr const char* kNoError = PIXMORPH_MESSAGE_NO_ERROR;
inline constexpr const char* kUnsupportedOption = PIXMORPH_MESSAGE_UNSUPPORTED_OPTION;
inline constexpr const char* kInputFormatNotSupported = PIXMORPH_MESSAGE_INPUT_FORMAT_NOT_SUPPORTED;
inline constexpr const char* kOutputFormatNotSupported =
    PIXMORPH_MESSAGE_OUTPUT_FORMAT_NOT_SUPPORTED;
// Kept for completeness: every image can be written as JPG, so this never arises.
inline constexpr const char* kInvalidBitsPerPixel = PIXMORPH_MESSAGE_INVALID_BITS_PER_PIXEL;

inline constexpr const char* kTruncated = "File is truncated";
inline constexpr const char* kTooLarge = "Image too large";
inline constexpr const char* kEmptyImage = "Image has no pixels";
inline constexpr const char* kOutOfMemory = "Not enough memory";

}  // namespace pixmorph::messages
