#pragma once

// Generated BMP files of every variant the engine reads, each with the pixels it must
// decode to (known by construction), plus damaged and unsupported ones. No Qt here: the
// fuzz build uses these as seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace bmp_samples {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool operator==(const Rgba&) const = default;
};

// The decoded picture, top row first. RLE bitmaps may leave pixels unpainted (a delta
// jumps over them, or a row or the bitmap ends early); decoders show such a pixel either
// in the first palette colour or transparent, so it is marked rather than given a colour.
struct ExpectedImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    std::vector<bool> painted; // empty when every pixel is painted
    Rgba first_palette_colour;

    const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool is_painted(int x, int y) const
    {
        return painted.empty() || painted[static_cast<size_t>(y) * width + x];
    }
};

struct Sample {
    std::string name; // usable as a file name stem
    std::vector<uint8_t> bytes;
    ExpectedImage expected; // only for readable samples
    bool has_alpha = false;
    bool has_palette = false; // the source is indexed (1 to 8 bits)
    std::vector<uint8_t> icc_profile; // embedded in the file, if any
};

// Every variant the engine must read, each decoding exactly to `expected`.
std::vector<Sample> readable_samples();

// Truncated files and headers that lie; each must be refused as a read error.
std::vector<Sample> malformed_samples();

// RLE streams that write outside the bitmap: a run past its row, a delta below the last
// row, rows beyond the height. Readers either clip them or refuse them.
std::vector<Sample> overrunning_rle_samples();

// Well-formed variants outside what the engine reads (JPEG or PNG inside a BMP, 64 bits
// per pixel); each must be refused as an unsupported option.
std::vector<Sample> unsupported_samples();

} // namespace bmp_samples
