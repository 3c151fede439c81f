#pragma once
// The JPG qualities a single-file run converts at, from a range and a signed step.

#include <vector>

namespace ptgx {

struct QualitySweep {
    std::vector<int> qualities; // in the order they are converted
    bool withSuffix = false; // output names carry "_q" and the quality
    int qualityAfter = 0; // what the quality field holds when the sweep is over
};

// A range holds a single value when from + step lies beyond to (above it for a
// positive step, below it for a negative one): one conversion at `from`, no suffix.
// Otherwise every value from `from` towards `to`, inclusive, in steps of `step`.
QualitySweep SweepOfRange(int from, int to, int step);

} // namespace ptgx
