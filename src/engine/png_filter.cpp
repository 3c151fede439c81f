#include "png_filter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pixmorph {
namespace {

// Branch-free Paeth predictor, so the loops below vectorise.
inline int paeth(int a, int b, int c) {
  int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  int ab = pb < pa ? b : a;
  int pab = pb < pa ? pb : pa;
  return pc < pab ? c : ab;
}

}  // namespace

void PngFilter::reserve(size_t rowBytes) {
  candidates_.resize(rowBytes * 5);
  weight_.resize(rowBytes + 1);
  for (size_t c = 1; c <= rowBytes; ++c) weight_[c] = float(double(c) * std::log2(double(c)));
}

void PngFilter::filter(const uint8_t* row, const uint8_t* prev, size_t n, unsigned bpp,
                       uint8_t* out) {
  const size_t lead = bpp < n ? bpp : n;
  uint8_t* f[5];
  for (int t = 0; t < 5; ++t) f[t] = candidates_.data() + n * size_t(t);
  std::memcpy(f[0], row, n);
  for (size_t i = 0; i < lead; ++i) {
    f[1][i] = row[i];
    f[2][i] = uint8_t(row[i] - prev[i]);
    f[3][i] = uint8_t(row[i] - (prev[i] >> 1));
    f[4][i] = uint8_t(row[i] - prev[i]);
  }
  for (size_t i = lead; i < n; ++i) {
    int x = row[i], a = row[i - bpp], b = prev[i], c = prev[i - bpp];
    f[1][i] = uint8_t(x - a);
    f[2][i] = uint8_t(x - b);
    f[3][i] = uint8_t(x - ((a + b) >> 1));
    f[4][i] = uint8_t(x - paeth(a, b, c));
  }
  // The filter whose bytes have the lowest entropy: the most of sum c log c. Each
  // histogram is counted in four parts, so that runs of one value (common in
  // residuals) do not wait on their own previous increment.
  int type = 0;
  float best = -1;
  for (int t = 0; t < 5; ++t) {
    uint32_t histogram[4][256] = {};
    const uint8_t* bytes = f[t];
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      ++histogram[0][bytes[i]];
      ++histogram[1][bytes[i + 1]];
      ++histogram[2][bytes[i + 2]];
      ++histogram[3][bytes[i + 3]];
    }
    for (; i < n; ++i) ++histogram[0][bytes[i]];
    float score = 0;
    for (unsigned v = 0; v < 256; ++v)
      score += weight_[histogram[0][v] + histogram[1][v] + histogram[2][v] + histogram[3][v]];
    if (score > best) best = score, type = t;
  }
  out[0] = uint8_t(type);
  std::memcpy(out + 1, f[type], n);
}

}  // namespace pixmorph
