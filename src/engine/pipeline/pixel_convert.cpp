/*
 * Converts rows between pixel layouts by loading every pixel into one RGBA form and storing it in
 * the target layout. The per-pair row functions are template instantiations. RowConverter picks
 * one when it is built, switching first on the source layout and then, in pickTarget, on the
 * target. It keeps a pointer to the source's palette to pass to that function. Equal layouts skip
 * all this and copy bytes, and a Palette8 target gets no function at all.
 */
#include "pipeline/pixel_convert.h"

#include <cstring>

namespace pixmorph {
namespace {

using L = PixelLayout;

// One pixel in the common form, every channel on the 0..Max scale convertRow chose; fully opaque
// is a == Max.
struct Pixel {
  uint32_t r, g, b, a;
};

// Samples are handled in the range 0..Max: 255 when source and target are both
// 8-bit, else 65535.
template <L S, uint32_t Max>
inline Pixel load(const uint8_t* row, uint32_t x, const PaletteEntry* palette) {
  // Multiplying by 257 maps the 8-bit range exactly onto the 16-bit one: 0 stays 0 and 255 becomes
  // 65535.
  constexpr uint32_t widen = Max == 255 ? 1 : 257;
  // 16-bit samples are read with memcpy in the host's byte order, so a row need not be 2-byte
  // aligned.
  auto s16 = [&](uint32_t i) {
    uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    return uint32_t{v};
  };
  switch (S) {
    case L::Gray8: {
      uint32_t v = row[x] * widen;
      return {v, v, v, Max};
    }
    case L::GrayAlpha8: {
      uint32_t v = row[2 * x] * widen;
      return {v, v, v, row[2 * x + 1] * widen};
    }
    case L::Rgb8: return {row[3 * x] * widen, row[3 * x + 1] * widen, row[3 * x + 2] * widen, Max};
    case L::Rgba8:
      return {row[4 * x] * widen, row[4 * x + 1] * widen, row[4 * x + 2] * widen,
              row[4 * x + 3] * widen};
    case L::Palette8: {
      const PaletteEntry& e = palette[row[x]];
      return {e.r * widen, e.g * widen, e.b * widen, e.a * widen};
    }
    case L::Gray16: {
      uint32_t v = s16(x);
      return {v, v, v, Max};
    }
    case L::GrayAlpha16: {
      uint32_t v = s16(2 * x);
      return {v, v, v, s16(2 * x + 1)};
    }
    case L::Rgb16: return {s16(3 * x), s16(3 * x + 1), s16(3 * x + 2), Max};
    case L::Rgba16: return {s16(4 * x), s16(4 * x + 1), s16(4 * x + 2), s16(4 * x + 3)};
    // Bgr8 holds blue first, so its bytes are read back into r, g, b in reverse.
    case L::Bgr8: return {row[3 * x + 2] * widen, row[3 * x + 1] * widen, row[3 * x] * widen, Max};
  }
  // Reached only for a layout value the switch does not list; gives opaque black.
  return {0, 0, 0, Max};
}

template <uint32_t Max>
inline uint32_t overWhite(uint32_t c, uint32_t a) {
  // Blends a channel onto white with rounding. For Max 255, c = 0 and a = 128: (0 + 255·127 + 127)
  // / 255 = 127. Since c ≤ Max, the sum stays under Max² + Max/2, which fits 32 bits for Max
  // 65535.
  return (c * a + Max * (Max - a) + Max / 2) / Max;
}

template <L T, uint32_t Max>
inline void store(uint8_t* row, uint32_t x, Pixel p) {
  constexpr bool targetHasAlpha = hasAlpha(T);
  // Only a target without alpha flattens, and only a pixel that is not fully opaque; an opaque
  // pixel keeps its colour.
  if (!targetHasAlpha && p.a != Max) {
    p.r = overWhite<Max>(p.r, p.a);
    p.g = overWhite<Max>(p.g, p.a);
    p.b = overWhite<Max>(p.b, p.a);
  }
  // Rounds a 16-bit-scale value to 8 bits, e.g. 32768 gives (32768·255 + 32767) / 65535 = 128; on
  // the 255 scale the value is already 8-bit.
  auto n8 = [](uint32_t v) { return uint8_t(Max == 255 ? v : (v * 255 + 32767) / 65535); };
  auto put16 = [&](uint32_t i, uint32_t v) {
    uint16_t s = uint16_t(v);
    std::memcpy(row + 2 * i, &s, 2);
  };
  switch (T) {
    case L::Gray8: row[x] = n8(p.r); break;
    case L::GrayAlpha8: row[2 * x] = n8(p.r), row[2 * x + 1] = n8(p.a); break;
    case L::Rgb8: row[3 * x] = n8(p.r), row[3 * x + 1] = n8(p.g), row[3 * x + 2] = n8(p.b); break;
    case L::Rgba8:
      row[4 * x] = n8(p.r), row[4 * x + 1] = n8(p.g), row[4 * x + 2] = n8(p.b),
              row[4 * x + 3] = n8(p.a);
      break;
    case L::Palette8: break;  // palettes are only ever copied
    case L::Gray16: put16(x, p.r); break;
    case L::GrayAlpha16: put16(2 * x, p.r), put16(2 * x + 1, p.a); break;
    case L::Rgb16: put16(3 * x, p.r), put16(3 * x + 1, p.g), put16(3 * x + 2, p.b); break;
    case L::Rgba16:
      put16(4 * x, p.r), put16(4 * x + 1, p.g), put16(4 * x + 2, p.b), put16(4 * x + 3, p.a);
      break;
    case L::Bgr8: row[3 * x] = n8(p.b), row[3 * x + 1] = n8(p.g), row[3 * x + 2] = n8(p.r); break;
  }
}

template <L S, L T>
void convertRow(const uint8_t* src, uint8_t* dst, uint32_t width, const PaletteEntry* palette) {
  // The 16-bit scale is used when either side is 16-bit, so a 16-bit source is rounded only once,
  // in store, and an 8-bit source reaches a 16-bit target exactly.
  constexpr uint32_t Max = (is16Bit(S) || is16Bit(T)) ? 65535 : 255;
  for (uint32_t x = 0; x < width; ++x) store<T, Max>(dst, x, load<S, Max>(src, x, palette));
}

template <L S>
RowConverter::RowFunction pickTarget(L target) {
  switch (target) {
    case L::Gray8: return convertRow<S, L::Gray8>;
    case L::GrayAlpha8: return convertRow<S, L::GrayAlpha8>;
    case L::Rgb8: return convertRow<S, L::Rgb8>;
    case L::Rgba8: return convertRow<S, L::Rgba8>;
    case L::Palette8: return nullptr;
    case L::Gray16: return convertRow<S, L::Gray16>;
    case L::GrayAlpha16: return convertRow<S, L::GrayAlpha16>;
    case L::Rgb16: return convertRow<S, L::Rgb16>;
    case L::Rgba16: return convertRow<S, L::Rgba16>;
    case L::Bgr8: return convertRow<S, L::Bgr8>;
  }
  return nullptr;
}

}  // namespace

RowConverter::RowConverter(const ImageInfo& source, PixelLayout target) {
  // A pointer into source's palette, not a copy, so that palette must stay in place while this
  // converter is used.
  palette_ = source.palette.data();
  // Used only by the identity copy in convert.
  pixelBytes_ = bytesPerPixel(target);
  // Equal layouts copy rows unchanged; this is also the only way a Palette8 target is ever
  // written.
  if (source.layout == target) {
    identity_ = true;
    return;
  }
  switch (source.layout) {
    case L::Gray8: function_ = pickTarget<L::Gray8>(target); break;
    case L::GrayAlpha8: function_ = pickTarget<L::GrayAlpha8>(target); break;
    case L::Rgb8: function_ = pickTarget<L::Rgb8>(target); break;
    case L::Rgba8: function_ = pickTarget<L::Rgba8>(target); break;
    case L::Palette8: function_ = pickTarget<L::Palette8>(target); break;
    case L::Gray16: function_ = pickTarget<L::Gray16>(target); break;
    case L::GrayAlpha16: function_ = pickTarget<L::GrayAlpha16>(target); break;
    case L::Rgb16: function_ = pickTarget<L::Rgb16>(target); break;
    case L::Rgba16: function_ = pickTarget<L::Rgba16>(target); break;
    case L::Bgr8: function_ = pickTarget<L::Bgr8>(target); break;
  }
}

void RowConverter::convert(const uint8_t* src, uint8_t* dst, uint32_t width) const {
  if (identity_) {
    std::memcpy(dst, src, size_t{width} * pixelBytes_);
    return;
  }
  // function_ is null for a Palette8 target from another layout, and then dst is left untouched.
  if (function_) function_(src, dst, width, palette_);
}

}  // namespace pixmorph
