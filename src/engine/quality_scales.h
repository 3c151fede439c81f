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

}  // namespace pixmorph
