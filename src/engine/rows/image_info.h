// Pixel layouts that flow between decoders and encoders, and what travels with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixmorph {

// Samples are 8 bits, or 16 bits in host byte order. Palette8 holds one index per
// byte into ImageInfo::palette. Bgr8 is the byte order BMP stores, handed through
// so that BMP rows reach the JPEG encoder (and BMP writer) without a swap.
enum class PixelLayout {
  Gray8,
  GrayAlpha8,
  Rgb8,
  Rgba8,
  Palette8,
  Gray16,
  GrayAlpha16,
  Rgb16,
  Rgba16,
  Bgr8,
};

struct PaletteEntry {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr unsigned bytesPerPixel(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray8: return 1;
    case PixelLayout::GrayAlpha8: return 2;
    case PixelLayout::Rgb8: return 3;
    case PixelLayout::Rgba8: return 4;
    case PixelLayout::Palette8: return 1;
    case PixelLayout::Gray16: return 2;
    case PixelLayout::GrayAlpha16: return 4;
    case PixelLayout::Rgb16: return 6;
    case PixelLayout::Rgba16: return 8;
    case PixelLayout::Bgr8: return 3;
  }
  return 1;
}

constexpr bool hasAlpha(PixelLayout layout) {
  return layout == PixelLayout::GrayAlpha8 || layout == PixelLayout::Rgba8 ||
         layout == PixelLayout::GrayAlpha16 || layout == PixelLayout::Rgba16;
}

constexpr bool isGray(PixelLayout layout) {
  return layout == PixelLayout::Gray8 || layout == PixelLayout::GrayAlpha8 ||
         layout == PixelLayout::Gray16 || layout == PixelLayout::GrayAlpha16;
}

constexpr bool is16Bit(PixelLayout layout) {
  return layout == PixelLayout::Gray16 || layout == PixelLayout::GrayAlpha16 ||
         layout == PixelLayout::Rgb16 || layout == PixelLayout::Rgba16;
}

// Colour primaries and transfer of ISO/IEC 23091-2 (H.273), as AVIF's and HEIF's nclx
// box and PNG's cICP give them; 2 is "unspecified".
struct Cicp {
  uint16_t primaries = 2;
  uint16_t transfer = 2;
  bool specified() const { return primaries != 2 || transfer != 2; }
};

struct ImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  PixelLayout layout = PixelLayout::Rgb8;
  std::vector<PaletteEntry> palette;  // only for Palette8, at most 256 entries
  std::vector<uint8_t> icc;           // ICC profile, empty when none
  std::vector<uint8_t> exif;          // TIFF-structured EXIF ("II*\0" or "MM\0*"), empty when none
  std::vector<uint8_t> xmp;           // XMP packet (XML text), empty when none
  std::vector<uint8_t> iptc;          // IPTC-IIM records, empty when none
  // The colour as the file gave it in CICP codes alone (no ICC profile); icc then holds
  // an equivalent profile for the outputs that take no CICP.
  Cicp cicp;
  int orientation = 1;                // EXIF orientation 1..8 of the stored pixels
  uint32_t frames = 1;                // frames or pages in the file; the first is read
  // Gray8 only: the bit depth the grey levels came in (1, 2, 4 or 8), so that a PNG
  // written from them can use it again. Each level is a multiple of 255 / (2^depth - 1).
  unsigned grayBitDepth = 8;

  size_t rowBytes() const { return size_t{width} * bytesPerPixel(layout); }
  bool paletteHasAlpha() const {
    for (const auto& e : palette)
      if (e.a != 255) return true;
    return false;
  }
  bool paletteIsGray() const {
    for (const auto& e : palette)
      if (e.r != e.g || e.g != e.b) return false;
    return true;
  }
};

}  // namespace pixmorph
