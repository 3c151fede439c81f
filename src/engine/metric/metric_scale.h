// One scale of SSIMULACRA 2: rows of both images in linear RGB come in top to bottom;
// each is turned into XYB, and the means, variances and covariance around every pixel
// (a Gaussian of sigma 1.5) are blurred across at once and down over the rows within the
// blur's reach, so a scale holds a few rows, never the image. The scale sums the error
// maps of its rows and hands each pair of rows, halved, to the next scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "metric/recursive_gaussian.h"

namespace pixmorph {

// What one scale found, per XYB component: the SSIM error's mean and 4-norm, then the
// ringing's (edges the reference lacks) and the blurring's (edges the distorted lost).
struct ScaleErrors {
  double ssim[3][2] = {};
  double ringing[3][2] = {};
  double blurring[3][2] = {};
};

class MetricScale {
 public:
  MetricScale(uint32_t width, uint32_t height, const RecursiveGaussian& blur, MetricScale* next);
  static uint64_t bytesFor(uint32_t width, const RecursiveGaussian& blur);

  // The next row of both images: six planes of `width` linear samples, the reference's
  // R, G and B, then the distorted's.
  void addRow(const float* planes);
  // After the last row: the rows the blur still owes, then the next scale's end.
  void finish();
  ScaleErrors errors() const;

 private:
  void toSignals(const float* planes);
  void blurAcross(float* blurred) const;
  // The vertical recursion's step for output row n (1 - radius <= n < height); `bottom`
  // is the blurred-across row n + radius - 1, or null below the image.
  void blurDown(int64_t n, const float* bottom);
  void sumErrors(const float* raw);
  void passDown(const float* planes);

  uint32_t width_;
  uint32_t height_;
  RecursiveGaussian blur_;
  MetricScale* next_;
  uint32_t rowsIn_ = 0;

  std::vector<float> xyb_;      // the row in hand: six planes, reference X, Y, B, distorted
  std::vector<float> signals_;  // the row in hand, per pixel the 15 signals and a spare
  std::vector<float> across_;   // the last 2 * radius + 1 rows blurred across
  std::vector<float> raw_;      // the last `radius` rows' XYB, per pixel 6 values
  std::vector<float> state_;    // the recursions down each column: two rows per k
  std::vector<float> blurred_;  // the row just blurred both ways
  std::vector<float> pending_;  // an even row waiting for its partner, for the next scale
  std::vector<float> halved_;   // a row for the next scale

  double ssimSums_[3][2] = {};
  double ringingSums_[3][2] = {};
  double blurringSums_[3][2] = {};
};

}  // namespace pixmorph
