#include "formats/png/png_filter.h"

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

// Vectorised by the compiler. A row has at most 8 MiB of bytes, each counting at most
// 128, so the sum fits 32 bits.
uint32_t sumOfAbsoluteValues(const uint8_t* bytes, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int v = int8_t(bytes[i]);
    sum += uint32_t(v < 0 ? -v : v);
  }
  return sum;
}

}  // namespace

void PngFilter::reserve(size_t rowBytes) {
  candidates_.resize(rowBytes * 5);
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
  // The filter whose bytes, read as signed, have the smallest sum of absolute values.
  int type = 0;
  uint64_t best = ~uint64_t{0};
  for (int t = 0; t < 5; ++t) {
    const uint64_t score = sumOfAbsoluteValues(f[t], n);
    if (score < best) best = score, type = t;
  }
  out[0] = uint8_t(type);
  std::memcpy(out + 1, f[type], n);
}

}  // namespace pixmorph
