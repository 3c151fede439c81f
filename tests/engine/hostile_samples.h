#pragma once

// Small generated files that declare far more than they hold: the images a hostile
// sender would use to make a converter spend gigabytes or minutes. No Qt here: the
// fuzz build uses them as seeds and the benchmark converts them.

#include <cstdint>
#include <string>
#include <vector>

namespace hostile_samples {

struct Sample {
    std::string name; // usable as a file name stem
    std::string extension; // ".jpg" or ".png"
    std::vector<uint8_t> bytes;
};

// Every sample, in a fixed order. The large interlaced PNG takes a second to make.
std::vector<Sample> all_samples();
// One sample by name; throws std::out_of_range when there is none.
Sample sample(const std::string& name);

// An Adam7-interlaced RGBA PNG of zero pixels with an eXIf orientation, of any size:
// little file for many pixels, which a decoder must hold whole.
std::vector<uint8_t> interlaced_rgba_png(uint32_t width, uint32_t height, int orientation);

} // namespace hostile_samples
