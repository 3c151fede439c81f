#include "formats/png/png_unfilter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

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

// The byte loops of any filter type, from `from` on.
void unfilterBytes(unsigned type, uint8_t* row, const uint8_t* prev, size_t n, unsigned bpp,
                   size_t from) {
  switch (type) {
    case 1: unfilterSub(row, n, bpp, from); break;
    case 2:
      for (size_t i = from; i < n; ++i) row[i] = uint8_t(row[i] + prev[i]);
      break;
    case 3: unfilterAverage(row, prev, n, bpp, from); break;
    case 4: unfilterPaeth(row, prev, n, bpp, from); break;
    default: break;
  }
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

// Runs `predict(a, b, c)` (left, above, above-left) over the pixels from byte `from`
// on that have four bytes of row left before `n`; returns where the byte loops take
// over.
template <unsigned Bpp, typename Predict>
size_t unfilterPixels(uint8_t* row, const uint8_t* prev, size_t from, size_t n, Predict predict) {
  // Lane 3 of a three-byte pixel belongs to the next pixel.
  const __m128i nextPixel = Bpp == 3 ? _mm_set_epi16(0, 0, 0, 0, -1, 0, 0, 0) : _mm_setzero_si128();
  if (from + 4 > n) return from;
  __m128i a = from ? load4(row + from - Bpp) : _mm_setzero_si128();
  __m128i c = from ? load4(prev + from - Bpp) : _mm_setzero_si128();
  // Each pixel's bytes are loaded before the pixel ahead of it is stored: a load that
  // overlaps a store still on its way to memory waits for it, and for three-byte
  // pixels every load would.
  __m128i x = load4(row + from);
  size_t i = from;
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

// Two rows in one pass: the 16-bit lanes 0 to 3 carry the upper row's pixel x, lanes
// 4 to 7 the lower row's pixel x - 1, whose row above (the upper row's pixels x - 1
// and x - 2) comes out of the two passes before. The two pixel chains then share each
// step, where one row alone leaves half the register idle. `predict` works on both
// halves, each with its row's filter. Starts at byte `from` of both rows; returns
// where the byte loops take over, the same for both rows.
template <unsigned Bpp, typename Predict>
size_t unfilterPair(uint8_t* row, uint8_t* below, const uint8_t* prev, size_t from, size_t n,
                    Predict predict) {
  if (from + 4 > n) return from;
  const size_t pixels = (n - from - 4) / Bpp + 1;  // those with four bytes of row from their start
  const __m128i zero = _mm_setzero_si128();
  const __m128i nextPixel = Bpp == 3 ? _mm_set_epi16(0, 0, 0, 0, -1, 0, 0, 0) : zero;
  auto keepNext = [&](__m128i result, __m128i x) {
    return Bpp == 3 ? _mm_or_si128(_mm_andnot_si128(nextPixel, result), _mm_and_si128(nextPixel, x))
                    : result;
  };
  // The pixel before `from`, reconstructed (none before the first: zeros).
  auto before = [&](const uint8_t* p) { return from ? load4(p + from - Bpp) : zero; };

  // The first step makes only the upper row's first pixel; the lower row's pixel
  // before it is there already.
  const __m128i b0 = load4(prev + from);
  const __m128i x0 = load4(row + from);
  __m128i xUpper = pixels > 1 ? load4(row + from + Bpp) : zero;
  __m128i xLower = load4(below + from);
  const __m128i first = addBytes(x0, predict(before(row), b0, before(prev)));
  store4(row + from, keepNext(first, x0));
  __m128i a = _mm_unpacklo_epi64(first, before(below));
  __m128i c = _mm_unpacklo_epi64(b0, before(row));
  for (size_t p = 1; p <= pixels; ++p) {
    const size_t i = from + p * Bpp;
    // b: above the upper pixel from the row before; above the lower one, the upper
    // row's pixel just reconstructed (the low half of a).
    const __m128i b = _mm_or_si128(p < pixels ? load4(prev + i) : zero, _mm_slli_si128(a, 8));
    const __m128i x = _mm_unpacklo_epi64(xUpper, xLower);
    // Loaded before the stores below, which they overlap for three-byte pixels.
    const __m128i nextUpper = p + 1 < pixels ? load4(row + i + Bpp) : zero;
    const __m128i nextLower = p < pixels ? load4(below + i) : zero;
    a = addBytes(x, predict(a, b, c));
    if (p < pixels) store4(row + i, keepNext(a, xUpper));
    store4(below + i - Bpp, keepNext(_mm_unpackhi_epi64(a, a), xLower));
    c = b;
    xUpper = nextUpper;
    xLower = nextLower;
  }
  return from + pixels * Bpp;
}

template <unsigned Type>
inline __m128i predictVector(__m128i a, __m128i b, __m128i c) {
  if constexpr (Type == 0) return _mm_setzero_si128();
  if constexpr (Type == 1) return a;
  if constexpr (Type == 2) return b;
  if constexpr (Type == 3) return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
  if constexpr (Type == 4) return paethVector(a, b, c);
  (void)c;
  return _mm_setzero_si128();
}

template <unsigned Bpp, unsigned Upper, unsigned Lower>
size_t unfilterPairOf(uint8_t* row, uint8_t* below, const uint8_t* prev, size_t from, size_t n) {
  return unfilterPair<Bpp>(row, below, prev, from, n, [](__m128i a, __m128i b, __m128i c) {
    const __m128i upper = predictVector<Upper>(a, b, c);
    if constexpr (Upper == Lower) return upper;
    // The low half from the upper row's prediction, the high half from the lower's.
    return _mm_castpd_si128(
        _mm_move_sd(_mm_castsi128_pd(predictVector<Lower>(a, b, c)), _mm_castsi128_pd(upper)));
  });
}

using PairFunction = size_t (*)(uint8_t*, uint8_t*, const uint8_t*, size_t, size_t);

template <unsigned Bpp, size_t... Types>
constexpr std::array<PairFunction, 25> pairFunctions(std::index_sequence<Types...>) {
  return {&unfilterPairOf<Bpp, Types / 5, Types % 5>...};
}

// Indexed by 5 * upper type + lower type.
constexpr auto kPairs3 = pairFunctions<3>(std::make_index_sequence<25>{});
constexpr auto kPairs4 = pairFunctions<4>(std::make_index_sequence<25>{});

template <unsigned Bpp>
size_t unfilterPixelsOfType(unsigned type, uint8_t* row, const uint8_t* prev, size_t from,
                            size_t n) {
  switch (type) {
    case 1:
      return unfilterPixels<Bpp>(row, prev, from, n, [](__m128i a, __m128i, __m128i) { return a; });
    case 3:
      return unfilterPixels<Bpp>(row, prev, from, n, [](__m128i a, __m128i b, __m128i) {
        return _mm_srli_epi16(_mm_add_epi16(a, b), 1);
      });
    case 4: return unfilterPixels<Bpp>(row, prev, from, n, paethVector);
    default: return from;
  }
}
#endif

}  // namespace

void unfilterRowPart(unsigned type, uint8_t* row, const uint8_t* prev, size_t from, size_t to,
                     unsigned bpp) {
  size_t done = from;
#if defined(__SSE2__)
  if (bpp == 3) done = unfilterPixelsOfType<3>(type, row, prev, from, to);
  if (bpp == 4) done = unfilterPixelsOfType<4>(type, row, prev, from, to);
#endif
  unfilterBytes(type, row, prev, to, bpp, done);
}

void unfilterTwoRowParts(unsigned type, uint8_t* row, unsigned belowType, uint8_t* below,
                         const uint8_t* previous, size_t from, size_t to, unsigned bpp) {
#if defined(__SSE2__)
  // Only where a row's pixels depend on the pixel before (Sub, Average, Paeth): rows
  // of None and Up already go a register's width at a time.
  auto chained = [](unsigned t) { return t == 1 || t == 3 || t == 4; };
  if ((bpp == 3 || bpp == 4) && type <= 4 && belowType <= 4 &&
      (chained(type) || chained(belowType))) {
    const size_t index = 5 * type + belowType;
    const size_t done = (bpp == 3 ? kPairs3 : kPairs4)[index](row, below, previous, from, to);
    unfilterBytes(type, row, previous, to, bpp, done);
    unfilterBytes(belowType, below, row, to, bpp, done);
    return;
  }
#endif
  unfilterRowPart(type, row, previous, from, to, bpp);
  unfilterRowPart(belowType, below, row, from, to, bpp);
}

}  // namespace pixmorph
