#include "png_unfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pixmorph {
namespace {

inline uint8_t paethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// The byte loops start at `from` (bytes before it are done).
void unfilterSub(uint8_t* row, size_t n, unsigned bpp, size_t from) {
  for (size_t i = std::max<size_t>(from, bpp); i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
}

void unfilterUp(uint8_t* row, const uint8_t* prev, size_t n) {
  for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prev[i]);
}

void unfilterAverage(uint8_t* row, const uint8_t* prev, size_t n, unsigned bpp, size_t from) {
  const size_t lead = std::min<size_t>(bpp, n);
  for (size_t i = from; i < lead; ++i) row[i] = uint8_t(row[i] + (prev[i] >> 1));
  for (size_t i = std::max(from, lead); i < n; ++i)
    row[i] = uint8_t(row[i] + ((row[i - bpp] + prev[i]) >> 1));
}

void unfilterPaeth(uint8_t* row, const uint8_t* prev, size_t n, unsigned bpp, size_t from) {
  const size_t lead = std::min<size_t>(bpp, n);
  for (size_t i = from; i < lead; ++i) row[i] = uint8_t(row[i] + prev[i]);
  for (size_t i = std::max(from, lead); i < n; ++i)
    row[i] = uint8_t(row[i] + paethPredictor(row[i - bpp], prev[i], prev[i - bpp]));
}

#if defined(__SSE2__)
// Three- and four-byte pixels (RGB and RGBA at 8 bits, most photographs) one pixel
// at a time in 16-bit lanes: each pixel depends on the one before it, so the
// parallelism is across its channels. Every load and store is four bytes (a
// three-byte memcpy would go through the stack and stall the chain); for three-byte
// pixels the fourth byte stored is the next pixel's, put back as it was. The last
// pixel, whose fourth byte would lie past the row, is left to the byte loops.
inline __m128i load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}

inline void store4(uint8_t* p, __m128i wide) {
  const uint32_t v = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(wide, wide)));
  std::memcpy(p, &v, 4);
}

// The 16-bit lanes hold bytes; sums are taken modulo 256.
inline __m128i addBytes(__m128i x, __m128i y) {
  return _mm_and_si128(_mm_add_epi16(x, y), _mm_set1_epi16(0xFF));
}

// Runs `predict(a, b, c)` (left, above, above-left) over the pixels that have four
// bytes of row left; returns where the byte loops take over.
template <unsigned Bpp, typename Predict>
size_t unfilterPixels(uint8_t* row, const uint8_t* prev, size_t n, Predict predict) {
  // Lane 3 of a three-byte pixel belongs to the next pixel.
  const __m128i nextPixel = Bpp == 3 ? _mm_set_epi16(0, 0, 0, 0, -1, 0, 0, 0) : _mm_setzero_si128();
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  if (n < 4) return 0;
  // Each pixel's bytes are loaded before the pixel ahead of it is stored: a load that
  // overlaps a store still on its way to memory waits for it, and for three-byte
  // pixels every load would.
  __m128i x = load4(row);
  size_t i = 0;
  for (;;) {
    const __m128i b = load4(prev + i);
    const bool more = i + Bpp + 4 <= n;
    const __m128i next = more ? load4(row + i + Bpp) : x;
    a = addBytes(x, predict(a, b, c));
    store4(row + i, Bpp == 3
                        ? _mm_or_si128(_mm_andnot_si128(nextPixel, a), _mm_and_si128(nextPixel, x))
                        : a);
    c = b;
    i += Bpp;
    if (!more) return i;
    x = next;
  }
}

// The chain from one pixel to the next is kept short: what depends only on the row
// above is worked out beside it, and absolute values are maxima of a difference and
// its negation.
inline __m128i paethVector(__m128i a, __m128i b, __m128i c) {
  const __m128i bc = _mm_sub_epi16(b, c), cb = _mm_sub_epi16(c, b);
  const __m128i pa = _mm_max_epi16(bc, cb);
  const __m128i ac = _mm_sub_epi16(a, c), ca = _mm_sub_epi16(c, a);
  const __m128i pb = _mm_max_epi16(ac, ca);
  const __m128i pc = _mm_max_epi16(_mm_add_epi16(ac, bc), _mm_add_epi16(ca, cb));
  // a when pa <= pb and pa <= pc; otherwise b when pb <= pc; otherwise c.
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i useC = _mm_cmpgt_epi16(pb, pc);
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
  return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}

template <unsigned Bpp>
size_t unfilterPixelsOfType(unsigned type, uint8_t* row, const uint8_t* prev, size_t n) {
  switch (type) {
    case 1: return unfilterPixels<Bpp>(row, prev, n, [](__m128i a, __m128i, __m128i) { return a; });
    case 3:
      return unfilterPixels<Bpp>(row, prev, n, [](__m128i a, __m128i b, __m128i) {
        return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
      });
    case 4: return unfilterPixels<Bpp>(row, prev, n, paethVector);
    default: return 0;
  }
}
#endif

}  // namespace

void unfilterRow(unsigned type, uint8_t* row, const uint8_t* prev, size_t n, unsigned bpp) {
  size_t done = 0;
#if defined(__SSE2__)
  if (bpp == 3) done = unfilterPixelsOfType<3>(type, row, prev, n);
  if (bpp == 4) done = unfilterPixelsOfType<4>(type, row, prev, n);
#endif
  switch (type) {
    case 1: unfilterSub(row, n, bpp, done); break;
    case 2: unfilterUp(row, prev, n); break;
    case 3: unfilterAverage(row, prev, n, bpp, done); break;
    case 4: unfilterPaeth(row, prev, n, bpp, done); break;
    default: break;
  }
}

}  // namespace pixmorph
