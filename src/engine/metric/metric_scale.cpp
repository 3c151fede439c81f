#include "metric/metric_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixmorph {
namespace {

// Per pixel, for each XYB component c, five signals at c * 5: the reference, the
// distorted, their squares and their product; the sixteenth lane is spare, so that a
// pixel's signals fill whole vectors.
constexpr unsigned kLanes = 16;

// The blur and the colour mixing round as the published implementation does on
// processors with fused multiply-adds: its scores near 100 carry the rounding noise of
// the blurred variances (an error never below zero), so other roundings move them by
// tenths. Without the instruction the C library's fmaf gives the same results, slower.
#if defined(__x86_64__)
#define PIXMORPH_METRIC_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define PIXMORPH_METRIC_CLONES
#endif

// The opsin absorbance of JPEG XL's XYB: linear RGB mixed into three cone responses
// plus a bias, each then taken to the cube root.
constexpr float kMix[9] = {
    0.30f, 1.0f - 0.078f - 0.30f, 0.078f,  //
    0.23f, 1.0f - 0.078f - 0.23f, 0.078f,  //
    0.24342268924547819f, 0.20476744424496821f,
    1.0f - 0.24342268924547819f - 0.20476744424496821f};
constexpr float kBias = 0.0037930732552754493f;
// The SSIM constant for the variances; the means' constant is dropped (see sumErrors).
constexpr float kC2 = 0.0009f;

// x^(-1/3) for x >= 0 to float precision without a branch, so that a loop of them
// vectorises: a first guess from the exponent bits, then Newton steps.
inline float inverseCubeRoot(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  uint32_t guessBits = 0x54a2fa8cu - bits / 3;
  float r;
  std::memcpy(&r, &guessBits, sizeof r);
  const float third = x * (1.0f / 3.0f);
  for (int i = 0; i < 4; ++i) {
    const float r2 = r * r;
    r = r * (4.0f / 3.0f) - third * (r2 * r2);
  }
  return r;
}

// x^(1/3) - add, as x * (x^(-1/3))^2 - add.
inline float cubeRootAndAdd(float x, float add) {
  const float r = inverseCubeRoot(x);
  return __builtin_fmaf(r * r, x, add);
}

// Linear RGB to XYB, each component moved into about 0..1 (X scaled up, B made B - Y)
// so that differences between the images stay below 1, as the SSIM formula needs.
PIXMORPH_METRIC_CLONES
void toPositiveXyb(const float* r, const float* g, const float* b, float* outX, float* outY,
                   float* outB, uint32_t width) {
  static const float biasRoot = std::cbrt(kBias);
  const auto mix = [&](const float* m, uint32_t x) {
    return __builtin_fmaf(m[0], r[x],
                          __builtin_fmaf(m[1], g[x], __builtin_fmaf(m[2], b[x], kBias)));
  };
  for (uint32_t x = 0; x < width; ++x) {
    float m0 = mix(kMix, x);
    float m1 = mix(kMix + 3, x);
    float m2 = mix(kMix + 6, x);
    m0 = cubeRootAndAdd(std::max(m0, 0.0f), -biasRoot);
    m1 = cubeRootAndAdd(std::max(m1, 0.0f), -biasRoot);
    m2 = cubeRootAndAdd(std::max(m2, 0.0f), -biasRoot);
    const float xyX = 0.5f * (m0 - m1);
    const float xyY = 0.5f * (m0 + m1);
    outX[x] = xyX * 14.0f + 0.42f;
    outY[x] = xyY + 0.01f;
    outB[x] = (m2 - xyY) + 0.55f;
  }
}


// Across one row, each of the 16 lanes a signal of its own. Outputs up to the first
// multiple of four past the radius, and the last few, are made one at a time, the rest
// four at a time from the recursions unrolled.
PIXMORPH_METRIC_CLONES
void blurRowAcross(const float* in, float* out, int64_t width, const RecursiveGaussian& g) {
  constexpr unsigned kGroup = 8;
  const int64_t radius = g.radius;
  for (unsigned group = 0; group < kLanes; group += kGroup) {
    float prev[3][kGroup] = {}, prev2[3][kGroup] = {};
    const auto one = [&](int64_t n) {
      const int64_t left = n - radius - 1, right = n + radius - 1;
      float sum[kGroup];
      for (unsigned s = 0; s < kGroup; ++s)
        sum[s] = (left >= 0 ? in[left * kLanes + group + s] : 0.0f) +
                 (right < width ? in[right * kLanes + group + s] : 0.0f);
      float y[3][kGroup];
      for (unsigned k = 0; k < 3; ++k) {
        for (unsigned s = 0; s < kGroup; ++s) {
          float v = sum[s] * g.n2[k];
          v = __builtin_fmaf(g.beforePrevious[k][0], prev2[k][s], v);
          v = __builtin_fmaf(g.previous[k][0], prev[k][s], v);
          prev2[k][s] = prev[k][s];
          prev[k][s] = y[k][s] = v;
        }
      }
      if (n >= 0)
        for (unsigned s = 0; s < kGroup; ++s)
          out[n * kLanes + group + s] = y[0][s] + (y[1][s] + y[2][s]);
    };
    int64_t n = 1 - radius;
    const int64_t firstBlock = (radius + 1 + 3) / 4 * 4;
    for (; n < std::min(firstBlock, width); ++n) one(n);
    for (; n < width - radius + 1 - 3; n += 4) {
      float sum[4][kGroup];
      for (unsigned j = 0; j < 4; ++j)
        for (unsigned s = 0; s < kGroup; ++s)
          sum[j][s] = in[(n - radius - 1 + j) * kLanes + group + s] +
                      in[(n + radius - 1 + j) * kLanes + group + s];
      float y[3][4][kGroup];
      for (unsigned k = 0; k < 3; ++k) {
        for (unsigned l = 0; l < 4; ++l) {
          for (unsigned s = 0; s < kGroup; ++s) {
            float v = sum[0][s] * g.inputs[k][l];
            for (unsigned j = 1; j <= l; ++j) v = __builtin_fmaf(g.inputs[k][l - j], sum[j][s], v);
            v = __builtin_fmaf(g.beforePrevious[k][l], prev2[k][s], v);
            y[k][l][s] = __builtin_fmaf(g.previous[k][l], prev[k][s], v);
          }
        }
        for (unsigned s = 0; s < kGroup; ++s) {
          prev2[k][s] = y[k][2][s];
          prev[k][s] = y[k][3][s];
        }
      }
      for (unsigned l = 0; l < 4; ++l)
        for (unsigned s = 0; s < kGroup; ++s)
          out[(n + l) * kLanes + group + s] = y[0][l][s] + (y[1][l][s] + y[2][l][s]);
    }
    for (; n < width; ++n) one(n);
  }
}

// The last two outputs of each recursion down the columns.
struct RecursionRows {
  float* newer[3];
  float* older[3];
};

// One step down every column of a row of `count` samples: `top` and `bottom` are the
// rows radius + 1 above and radius - 1 below (null outside the image). The new outputs
// replace the older ones.
PIXMORPH_METRIC_CLONES
void blurRowsDown(const float* top, const float* bottom, const RecursionRows& rows, float* out,
                  size_t count, const RecursiveGaussian& g) {
  const float n20 = g.n2[0], n21 = g.n2[1], n22 = g.n2[2];
  const float d10 = -g.d1[0], d11 = -g.d1[1], d12 = -g.d1[2];
  float* a0 = rows.newer[0];
  float* a1 = rows.newer[1];
  float* a2 = rows.newer[2];
  float* b0 = rows.older[0];
  float* b1 = rows.older[1];
  float* b2 = rows.older[2];
  for (size_t i = 0; i < count; ++i) {
    const float sum = (top ? top[i] : 0.0f) + (bottom ? bottom[i] : 0.0f);
    const float y0 = __builtin_fmaf(n20, sum, __builtin_fmaf(d10, a0[i], -b0[i]));
    const float y1 = __builtin_fmaf(n21, sum, __builtin_fmaf(d11, a1[i], -b1[i]));
    const float y2 = __builtin_fmaf(n22, sum, __builtin_fmaf(d12, a2[i], -b2[i]));
    b0[i] = y0;
    b1[i] = y1;
    b2[i] = y2;
    out[i] = y0 + (y1 + y2);
  }
}

double fourthPower(double x) {
  x *= x;
  return x * x;
}

}  // namespace

MetricScale::MetricScale(uint32_t width, uint32_t height, const RecursiveGaussian& blur,
                         MetricScale* next)
    : width_(width), height_(height), blur_(blur), next_(next) {
  const size_t row = size_t{width} * kLanes;
  const size_t radius = static_cast<size_t>(blur.radius);
  xyb_.resize(size_t{width} * 6);
  signals_.assign(row, 0.0f);
  across_.assign(row * (2 * radius + 1), 0.0f);
  raw_.assign(size_t{width} * 6 * radius, 0.0f);
  state_.assign(row * 6, 0.0f);
  blurred_.assign(row, 0.0f);
  if (next_) {
    pending_.resize(size_t{width} * 6);
    halved_.resize(size_t{(width + 1) / 2} * 6);
  }
}

uint64_t MetricScale::bytesFor(uint32_t width, const RecursiveGaussian& blur) {
  const uint64_t radius = static_cast<uint64_t>(blur.radius);
  const uint64_t perPixel =
      6 + kLanes * (1 + (2 * radius + 1) + 6 + 1) + 6 * radius + 6 + 3;  // floats
  return uint64_t{width} * perPixel * sizeof(float) + sizeof(MetricScale);
}

void MetricScale::addRow(const float* planes) {
  const uint32_t row = rowsIn_++;
  const uint32_t radius = static_cast<uint32_t>(blur_.radius);
  toSignals(planes);
  float* across = across_.data() + size_t{row % (2 * radius + 1)} * width_ * kLanes;
  blurAcross(across);
  blurDown(int64_t{row} - radius + 1, across);
  passDown(planes);
}

void MetricScale::finish() {
  for (int64_t n = int64_t{height_} - blur_.radius + 1; n < height_; ++n) blurDown(n, nullptr);
  if (next_) next_->finish();
}

void MetricScale::toSignals(const float* planes) {
  const uint32_t w = width_;
  float* x = xyb_.data();
  toPositiveXyb(planes, planes + w, planes + 2 * w, x, x + w, x + 2 * w, w);
  toPositiveXyb(planes + 3 * w, planes + 4 * w, planes + 5 * w, x + 3 * w, x + 4 * w, x + 5 * w,
                w);
  const uint32_t radius = static_cast<uint32_t>(blur_.radius);
  float* raw = raw_.data() + size_t{(rowsIn_ - 1) % radius} * w * 6;
  float* signals = signals_.data();
  for (uint32_t i = 0; i < w; ++i) {
    for (unsigned c = 0; c < 3; ++c) {
      const float a = x[c * w + i];
      const float b = x[(3 + c) * w + i];
      float* s = signals + size_t{i} * kLanes + c * 5;
      s[0] = a;
      s[1] = b;
      s[2] = a * a;
      s[3] = b * b;
      s[4] = a * b;
      raw[size_t{i} * 6 + c * 2] = a;
      raw[size_t{i} * 6 + c * 2 + 1] = b;
    }
  }
}

void MetricScale::blurAcross(float* blurred) const {
  blurRowAcross(signals_.data(), blurred, width_, blur_);
}

void MetricScale::blurDown(int64_t n, const float* bottom) {
  const int64_t radius = blur_.radius;
  const int64_t topRow = n - radius - 1;
  const size_t row = size_t{width_} * kLanes;
  const float* top =
      topRow >= 0 ? across_.data() + size_t(topRow % (2 * radius + 1)) * row : nullptr;
  // Each recursion keeps its last two outputs in two rows whose roles swap every step:
  // the newer is `a`, the older `b`, which the new output then replaces.
  const bool swapped = ((n + radius) & 1) != 0;
  RecursionRows rows;
  for (unsigned k = 0; k < 3; ++k) {
    float* first = state_.data() + (2 * k) * row;
    float* second = first + row;
    rows.newer[k] = swapped ? second : first;
    rows.older[k] = swapped ? first : second;
  }
  blurRowsDown(top, bottom, rows, blurred_.data(), row, blur_);
  if (n >= 0) sumErrors(raw_.data() + size_t(n % radius) * width_ * 6);
}

void MetricScale::sumErrors(const float* raw) {
  const float* blurred = blurred_.data();
  for (unsigned c = 0; c < 3; ++c) {
    double ssim = 0, ssim4 = 0, ringing = 0, ringing4 = 0, blurring = 0, blurring4 = 0;
    for (uint32_t x = 0; x < width_; ++x) {
      const float* m = blurred + size_t{x} * kLanes + c * 5;
      const float mu1 = m[0], mu2 = m[1];
      const float mu11 = mu1 * mu1, mu22 = mu2 * mu2, mu12 = mu1 * mu2;
      // SSIM without the means' denominator: the samples are already perceptually
      // spaced, so errors in the darks need no extra weight.
      const float numMeans = 1.0 - (mu1 - mu2) * (mu1 - mu2);
      const float numSpread = 2 * (m[4] - mu12) + kC2;
      const float denomSpread = (m[2] - mu11) + (m[3] - mu22) + kC2;
      const double d = std::max(1.0 - (numMeans * numSpread / denomSpread), 0.0);
      ssim += d;
      ssim4 += fourthPower(d);

      const float a = raw[size_t{x} * 6 + c * 2];
      const float b = raw[size_t{x} * 6 + c * 2 + 1];
      // Above zero: an edge in the distorted where the reference is smooth (ringing,
      // banding, blocks); below: an edge of the reference smoothed away.
      const double edge = (1.0 + std::abs(b - mu2)) / (1.0 + std::abs(a - mu1)) - 1.0;
      const double artifact = std::max(edge, 0.0);
      const double lost = std::max(-edge, 0.0);
      ringing += artifact;
      ringing4 += fourthPower(artifact);
      blurring += lost;
      blurring4 += fourthPower(lost);
    }
    ssimSums_[c][0] += ssim;
    ssimSums_[c][1] += ssim4;
    ringingSums_[c][0] += ringing;
    ringingSums_[c][1] += ringing4;
    blurringSums_[c][0] += blurring;
    blurringSums_[c][1] += blurring4;
  }
}

void MetricScale::passDown(const float* planes) {
  if (!next_) return;
  const uint32_t row = rowsIn_ - 1;
  const size_t w = width_;
  if (row % 2 == 0) {
    std::copy(planes, planes + 6 * w, pending_.begin());
    if (row + 1 < height_) return;
    planes = pending_.data();  // an odd height: the last row pairs with itself
  }
  const size_t half = (w + 1) / 2;
  for (unsigned p = 0; p < 6; ++p) {
    const float* upper = pending_.data() + p * w;
    const float* lower = planes + p * w;
    float* out = halved_.data() + p * half;
    for (size_t x = 0; x < half; ++x) {
      const size_t x0 = 2 * x, x1 = std::min(2 * x + 1, w - 1);
      float sum = 0.0f;
      sum += upper[x0];
      sum += upper[x1];
      sum += lower[x0];
      sum += lower[x1];
      out[x] = sum * 0.25f;
    }
  }
  next_->addRow(halved_.data());
}

ScaleErrors MetricScale::errors() const {
  ScaleErrors errors;
  const double perPixel = 1.0 / (double(width_) * height_);
  for (unsigned c = 0; c < 3; ++c) {
    errors.ssim[c][0] = ssimSums_[c][0] * perPixel;
    errors.ssim[c][1] = std::sqrt(std::sqrt(ssimSums_[c][1] * perPixel));
    errors.ringing[c][0] = ringingSums_[c][0] * perPixel;
    errors.ringing[c][1] = std::sqrt(std::sqrt(ringingSums_[c][1] * perPixel));
    errors.blurring[c][0] = blurringSums_[c][0] * perPixel;
    errors.blurring[c][1] = std::sqrt(std::sqrt(blurringSums_[c][1] * perPixel));
  }
  return errors;
}

}  // namespace pixmorph
