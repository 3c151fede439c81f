#include "single/quality_range.h"

namespace ptgx {

QualitySweep SweepOfRange(int from, int to, int step)
{
    QualitySweep sweep;
    const bool single = step == 0 || (step > 0 ? from + step > to : from + step < to);
    if (single) {
        sweep.qualities.push_back(from);
        sweep.qualityAfter = from;
        return sweep;
    }
    sweep.withSuffix = true;
    int quality = from;
    for (; step > 0 ? quality <= to : quality >= to; quality += step)
        sweep.qualities.push_back(quality);
    sweep.qualityAfter = quality; // one step beyond the last value, as a counted loop leaves it
    return sweep;
}

} // namespace ptgx
