// BMP encoder: 8 bits with a palette for palette and grey images, 24 bits for RGB,
// 32 bits with an alpha mask (v5 header) when there is alpha. An ICC profile goes
// into a v5 header and after the pixels. Rows are stored bottom-up, each strip
// written straight at its offset, so nothing but the strip is held.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/error.h"
#include "formats/bmp/bmp_codec.h"

namespace pixmorph {
namespace {

// The 124-byte header is chosen only when there are channel masks or profile fields to fill.
// Otherwise the 40-byte one is used.
constexpr uint32_t kInfoHeaderSize = 40, kV5HeaderSize = 124;
// Written at h+16: bitfields only for 32-bit alpha images, whose masks then sit at h+40..h+52.
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;
constexpr uint32_t kSrgb = 0x73524742;             // 'sRGB'
constexpr uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'
constexpr uint32_t kIntentImages = 4;              // LCS_GM_IMAGES
constexpr uint32_t kPixelsPerMetre = 2835;         // 72 dpi

[[noreturn]] void failOutput() {
  failWrite("Cannot write output file: " + errnoText(errno));
}

class BmpWriter final : public RowSink {
 public:
  // BMP palette entries are written with a zero fourth byte, so a palette with alpha becomes
  // Rgba8. 16-bit layouts are narrowed to 8 bits, and any layout not listed falls back to Rgba8,
  // which begin stores as 32 bits.
  PixelLayout targetLayout(const ImageInfo& source) const override {
    switch (source.layout) {
      case PixelLayout::Palette8:
        return source.paletteHasAlpha() ? PixelLayout::Rgba8 : PixelLayout::Palette8;
      case PixelLayout::Gray8:
      case PixelLayout::Gray16: return PixelLayout::Gray8;
      case PixelLayout::Bgr8: return PixelLayout::Bgr8;
      case PixelLayout::Rgb8:
      case PixelLayout::Rgb16: return PixelLayout::Rgb8;
      default: return PixelLayout::Rgba8;
    }
  }

  void begin(const ImageInfo& image, FILE* out) override;
  void writeRows(const uint8_t* rows, size_t stride, uint32_t count) override;
  void finish() override;

 private:
  FILE* out_ = nullptr;
  PixelLayout layout_ = PixelLayout::Rgb8;
  uint32_t width_ = 0, height_ = 0;
  // The padded size of one stored row, so each row starts on a 4-byte boundary.
  uint64_t stride_ = 0;
  // The file offset of the bottom image row, which is the first row stored.
  uint64_t pixelOffset_ = 0;
  // How many rows, counted from the top, writeRows has received so far.
  uint32_t nextRow_ = 0;
  std::vector<uint8_t> icc_;
  std::vector<uint8_t> strip_;
};

void BmpWriter::begin(const ImageInfo& image, FILE* out) {
  out_ = out;
  layout_ = image.layout;
  width_ = image.width;
  height_ = image.height;
  icc_ = image.icc;
  const bool alpha = layout_ == PixelLayout::Rgba8;
  // 32 bits for alpha, 24 for RGB or BGR, and 8 for palette and grey, which are indices into the
  // palette built below.
  const uint32_t bitCount = alpha                                                            ? 32
                            : (layout_ == PixelLayout::Rgb8 || layout_ == PixelLayout::Bgr8) ? 24
                                                                                             : 8;
  const uint32_t headerSize = (alpha || !icc_.empty()) ? kV5HeaderSize : kInfoHeaderSize;
  std::vector<PaletteEntry> palette;
  if (layout_ == PixelLayout::Palette8) {
    palette = image.palette;
  } else if (layout_ == PixelLayout::Gray8) {
    palette.resize(256);
    for (unsigned i = 0; i < 256; ++i)
      palette[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 255};
  }
  // Rounds bits up to whole 32-bit words. Example: width 3 at 24 bits gives (72+31)/32*4 = 12
  // bytes, which is 9 of pixels and 3 of padding.
  stride_ = (uint64_t{width_} * bitCount + 31) / 32 * 4;
  const uint64_t pixelBytes = stride_ * height_;
  // A 14-byte file header, then the info header, then 4 bytes per palette entry. Example: grey
  // with a 40-byte header gives 14+40+1024 = 1078.
  pixelOffset_ = 14 + uint64_t{headerSize} + palette.size() * 4;
  const uint64_t fileSize = pixelOffset_ + pixelBytes + icc_.size();
  // The size and offset fields are 32 bits wide, so a larger file cannot be described.
  if (fileSize > 0xFFFFFFFFu) failWrite("Image too large for BMP");

  // Zero-filled, so every header field not set below stays zero.
  std::vector<uint8_t> head(pixelOffset_, 0);
  uint8_t* f = head.data();
  f[0] = 'B', f[1] = 'M';
  store32le(f + 2, static_cast<uint32_t>(fileSize));
  store32le(f + 10, static_cast<uint32_t>(pixelOffset_));
  uint8_t* h = f + 14;
  store32le(h, headerSize);
  store32le(h + 4, width_);
  // A positive height marks the rows as stored bottom-up.
  store32le(h + 8, height_);
  store16le(h + 12, 1);
  store16le(h + 14, static_cast<uint16_t>(bitCount));
  store32le(h + 16, alpha ? kBiBitfields : kBiRgb);
  store32le(h + 20, static_cast<uint32_t>(pixelBytes));
  store32le(h + 24, kPixelsPerMetre);
  store32le(h + 28, kPixelsPerMetre);
  store32le(h + 32, static_cast<uint32_t>(palette.size()));
  if (headerSize == kV5HeaderSize) {
    if (alpha) {
      // The masks match the B, G, R, A byte order that writeRows produces.
      store32le(h + 40, 0x00FF0000);
      store32le(h + 44, 0x0000FF00);
      store32le(h + 48, 0x000000FF);
      store32le(h + 52, 0xFF000000);
    }
    if (!icc_.empty()) {
      store32le(h + 56, kProfileEmbedded);
      // The profile offset counts from the info header, not the file start, hence the minus 14. It
      // points just past the pixels, where finish writes the profile.
      store32le(h + 112, static_cast<uint32_t>(pixelOffset_ + pixelBytes - 14));
      store32le(h + 116, static_cast<uint32_t>(icc_.size()));
    } else {
      store32le(h + 56, kSrgb);
    }
    store32le(h + 108, kIntentImages);
  }
  uint8_t* p = h + headerSize;
  for (const PaletteEntry& e : palette) {
    p[0] = e.b, p[1] = e.g, p[2] = e.r, p[3] = 0;
    p += 4;
  }
  // Only the headers and palette are written here; each strip seeks to its own place.
  if (std::fwrite(head.data(), 1, head.size(), out_) != head.size()) failOutput();
}

void BmpWriter::writeRows(const uint8_t* rows, size_t stride, uint32_t count) {
  // Rows beyond the image height are dropped.
  count = std::min(count, height_ - nextRow_);
  if (count == 0) return;
  // Zero-filling keeps the row padding bytes zero.
  strip_.assign(stride_ * count, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* src = rows + i * stride;
    uint8_t* dst = strip_.data() + (count - 1 - i) * stride_;  // bottom-up within the strip
    switch (layout_) {
      case PixelLayout::Rgb8:
        for (uint32_t x = 0; x < width_; ++x, src += 3, dst += 3)
          dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        break;
      case PixelLayout::Rgba8:
        for (uint32_t x = 0; x < width_; ++x, src += 4, dst += 4)
          dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = src[3];
        break;
      case PixelLayout::Bgr8: std::memcpy(dst, src, size_t{width_} * 3); break;
      // Palette8 and Gray8 take one byte per pixel.
      default: std::memcpy(dst, src, width_); break;
    }
  }
  // Example: height 10 with the first strip of 4 rows gives file rows 6 to 9, and source row 0
  // lands in file row 9.
  const uint64_t firstFileRow = uint64_t{height_} - nextRow_ - count;
  if (fseeko(out_, static_cast<off_t>(pixelOffset_ + firstFileRow * stride_), SEEK_SET) != 0)
    failOutput();
  if (std::fwrite(strip_.data(), 1, strip_.size(), out_) != strip_.size()) failOutput();
  nextRow_ += count;
}

void BmpWriter::finish() {
  // The last strip written is the top of the image, near the file start, so the profile needs a
  // seek past all the pixels.
  if (!icc_.empty()) {
    if (fseeko(out_, static_cast<off_t>(pixelOffset_ + stride_ * height_), SEEK_SET) != 0)
      failOutput();
    if (std::fwrite(icc_.data(), 1, icc_.size(), out_) != icc_.size()) failOutput();
  }
}

}  // namespace

std::unique_ptr<RowSink> makeBmpWriter() {
  return std::make_unique<BmpWriter>();
}

}  // namespace pixmorph
