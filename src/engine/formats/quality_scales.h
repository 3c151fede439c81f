// How the run's quality (10 to 100, the scale JPG uses) maps onto each lossy encoder's
// own settings. The manual page of pixmorph-convert has the figures behind them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace pixmorph {

struct WebpSettings {
  float quality;  // libwebp's 0 to 100
  int method;     // libwebp's effort, 0 (fastest) to 6
};

// Measured on two corpus photos (6.3 MP each), PSNR against the source: libwebp reaches
// the PSNR of our JPG at 30, 50 and 70 at its 36, 72 and 82 (with 34%, 21% and 27% fewer
// bytes, interpolated). Above that WebP's always-halved colour resolution caps its PSNR
// below JPG's, so matching it would make files larger than the JPG; from 70 the scale runs
// straight on to 100 instead (at 80: 88, 17% fewer bytes than the JPG, 2.3 dB lower).
// libwebp's default effort (method 4), as cwebp, libvips and Pillow use; not measured.
inline WebpSettings webpSettings(int quality) {
  struct Point {
    int ours, libwebp;
  };
  static constexpr Point kPoints[] = {{0, 0}, {10, 10}, {30, 36}, {50, 72}, {70, 82}, {100, 100}};
  const int q = std::clamp(quality, 0, 100);
  for (size_t i = 1; i < std::size(kPoints); ++i) {
    const Point a = kPoints[i - 1], b = kPoints[i];
    if (q <= b.ours)
      return {static_cast<float>(a.libwebp + (q - a.ours) * (b.libwebp - a.libwebp) /
                                                 static_cast<float>(b.ours - a.ours)),
              4};
  }
  return {100.0f, 4};
}

struct AvifSettings {
  int quantizer;  // AV1's 0 (lossless) to 63
  int speed;      // libavif's 0 (slowest) to 10
};

// Measured on four corpus photos (2.3-6.3 MP), PSNR against the source: AV1 reaches the
// PSNR of our JPG at 10, 30, 50, 70, 80 and 90 at the quantizers below, with 68%, 47%,
// 38%, 43%, 29% and 16% fewer bytes (interpolated); between them the quantizer runs
// straight (measured at speed 6). Speed 8 (bench/avif_encoders.sh, four photos, one
// thread, quantizer 17): 2.3 times as fast as speed 6 for 0.8 dB less PSNR at the same
// bytes, 2.8 times as fast as ImageMagick's AVIF (libheif, aom) with about 3% more bytes
// at equal PSNR; speed 6 and 7 spend a minute on a bilevel 8-megapixel scan (screen
// content tools) that speed 8 codes in under a second. SVT-AV1 and rav1e were slower at
// equal PSNR.
inline AvifSettings avifSettings(int quality) {
  struct Point {
    int ours, quantizer;
  };
  static constexpr Point kPoints[] = {{0, 63},  {10, 58}, {30, 40}, {50, 32},
                                      {70, 28}, {80, 17}, {90, 4},  {100, 0}};
  const int q = std::clamp(quality, 0, 100);
  for (size_t i = 1; i < std::size(kPoints); ++i) {
    const Point a = kPoints[i - 1], b = kPoints[i];
    if (q <= b.ours) {
      const int span = b.ours - a.ours;
      const int step = (q - a.ours) * (b.quantizer - a.quantizer);
      // Rounded to the nearest quantizer (the steps are negative).
      return {a.quantizer + (step - span / 2) / span, 8};
    }
  }
  return {0, 8};
}

}  // namespace pixmorph
