// A GIF frame's image data (the LZW minimum code size, then data sub-blocks up to the
// empty one) decoded in one go. Only a clean stream is decoded: codes within the
// table, a clear code before the table fills, the pixels all there and nothing cut
// short. Anything else is left to giflib, which reports it as it always has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pixmorph {

class InputFile;

// Decodes the stream at the file's position into `pixels` (every byte written) and
// returns true, the file then standing after the empty sub-block. Returns false, the
// file's position undefined, on anything but a clean stream; throws nothing but
// std::bad_alloc.
bool decodeGifFrame(InputFile& file, int minimumCodeSize, std::span<uint8_t> pixels);

}  // namespace pixmorph
