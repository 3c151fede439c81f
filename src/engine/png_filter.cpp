#include "png_filter.h"

#include <cstdlib>
#include <cstring>

namespace pixmorph {
namespace {

inline uint32_t cost(const uint8_t* data, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    int v = static_cast<int8_t>(data[i]);
    sum += static_cast<uint32_t>(v < 0 ? -v : v);
  }
  return sum;
}

inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

void PngFilter::reserve(size_t rowBytes) { candidates_.resize(rowBytes * 4); }

void PngFilter::filter(const uint8_t* row, const uint8_t* prev, size_t n, unsigned bpp,
                       uint8_t* out) {
  uint8_t* sub = candidates_.data();
  uint8_t* up = sub + n;
  uint8_t* avg = up + n;
  uint8_t* pth = avg + n;
  const size_t lead = bpp < n ? bpp : n;
  for (size_t i = 0; i < lead; ++i) {
    sub[i] = row[i];
    up[i] = uint8_t(row[i] - prev[i]);
    avg[i] = uint8_t(row[i] - (prev[i] >> 1));
    pth[i] = uint8_t(row[i] - prev[i]);  // Paeth with a = c = 0 predicts b
  }
  for (size_t i = lead; i < n; ++i) {
    sub[i] = uint8_t(row[i] - row[i - bpp]);
    up[i] = uint8_t(row[i] - prev[i]);
    avg[i] = uint8_t(row[i] - ((row[i - bpp] + prev[i]) >> 1));
    pth[i] = uint8_t(row[i] - paeth(row[i - bpp], prev[i], prev[i - bpp]));
  }
  const uint8_t* choices[5] = {row, sub, up, avg, pth};
  uint32_t best = cost(row, n);
  int bestType = 0;
  for (int t = 1; t < 5; ++t) {
    uint32_t c = cost(choices[t], n);
    if (c < best) best = c, bestType = t;
  }
  out[0] = uint8_t(bestType);
  std::memcpy(out + 1, choices[bestType], n);
}

}  // namespace pixmorph
