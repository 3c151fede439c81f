// How the run's quality (10 to 100, the scale JPG uses) maps onto each lossy encoder's
// own settings. The mappings are measured, not guessed: see the manual page of
// pixmorph-convert for the figures behind them.
#pragma once

#include <algorithm>

namespace pixmorph {

struct WebpSettings {
  float quality;  // libwebp's 0 to 100
  int method;     // libwebp's effort, 0 (fastest) to 6
};

inline WebpSettings webpSettings(int quality) {
  return {static_cast<float>(std::clamp(quality, 0, 100)), 4};
}

struct AvifSettings {
  int quantizer;  // AV1's 0 (lossless) to 63
  int speed;      // libavif's 0 (slowest) to 10
};

// Not yet measured: libavif's own mapping of its quality onto the quantizer (as avifenc
// uses from libavif 1.0 on) and avifenc's default speed.
inline AvifSettings avifSettings(int quality) {
  const int q = std::clamp(quality, 0, 100);
  return {((100 - q) * 63 + 50) / 100, 6};
}

}  // namespace pixmorph
