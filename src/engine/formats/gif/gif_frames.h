// How many frames a GIF holds, counted by walking its blocks without decoding any.
#pragma once

#include <cstdint>

#include "input/input_file.h"

namespace pixmorph {

// The image descriptors before the trailer, or before the data ends or stops making
// sense (at least 1). Leaves the file's position anywhere.
uint32_t countGifFrames(InputFile& file);

}  // namespace pixmorph
