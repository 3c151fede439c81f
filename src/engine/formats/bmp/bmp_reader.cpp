// BMP decoder: OS/2 1.x core and Windows info headers (v3, v4, v5 and the sizes in
// between), palettes of 1, 2, 4 and 8 bits, 16 and 32 bits with bit-field masks,
// 24 bits, RLE8 and RLE4. Uncompressed rows are read from their offsets strip by
// strip; RLE images are decoded whole because their rows can only be found in order.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/checked.h"
#include "base/error.h"
#include "base/messages.h"
#include "formats/bmp/bmp_codec.h"

namespace pixmorph {
namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
constexpr uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'

[[noreturn]] void notBmp() {
  failRead("Not a valid BMP file");
}
[[noreturn]] void unsupported() {
  failRead(messages::kUnsupportedOption);
}

// One channel of a bit-field mask: where it sits and how to scale it to 8 bits.
struct MaskChannel {
  uint32_t mask = 0;
  unsigned shift = 0;
  uint32_t max = 0;  // largest value after shifting (0: channel absent)

  explicit MaskChannel(uint32_t m = 0) : mask(m) {
    if (m == 0) return;
    shift = static_cast<unsigned>(__builtin_ctz(m));
    max = m >> shift;
  }
  uint8_t value(uint32_t pixel) const {
    if (max == 0) return 0;  // channel absent
    uint32_t v = (pixel & mask) >> shift;
    if (max == 255) return uint8_t(v);
    // Masks need not be contiguous; clamp so a strange mask cannot exceed 255.
    uint64_t scaled = (uint64_t{v} * 255 + max / 2) / max;
    return uint8_t(std::min<uint64_t>(scaled, 255));
  }
};

class BmpSource final : public RowSource {
 public:
  BmpSource(InputFile& file, MemoryBudget& budget) : file_(file), budget_(budget) { readHeaders(); }
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override;

 private:
  void readHeaders();
  void decodeRle();
  void decodeRow(const uint8_t* src, uint8_t* dst) const;

  InputFile& file_;
  MemoryBudget& budget_;
  ImageInfo info_;
  uint32_t bitCount_ = 0;
  uint32_t compression_ = kBiRgb;
  bool topDown_ = false;
  uint64_t pixelOffset_ = 0;
  uint64_t fileStride_ = 0;
  uint32_t paletteSize_ = 0;
  MaskChannel red_, green_, blue_, alpha_;
  bool plainBgrx_ = false;  // 32 bits in B, G, R, unused order
  MemoryHold rleHold_;
  std::vector<uint8_t> rle_;  // whole decoded image (indices, top row first) for RLE
  std::vector<uint8_t> strip_;
  uint32_t nextRow_ = 0;
};

void BmpSource::readHeaders() {
  const uint64_t fileSize = file_.size();
  uint8_t fh[18];
  file_.seek(0);
  if (fileSize < sizeof fh) {
    if (fileSize >= 2 && file_.readSome(fh, 2) == 2 && fh[0] == 'B' && fh[1] == 'M')
      failRead(messages::kTruncated);
    notBmp();
  }
  file_.readExact(fh, sizeof fh);
  if (fh[0] != 'B' || fh[1] != 'M') {
    // OS/2 bitmap arrays, icons and pointers share the BMP family but are not bitmaps we read.
    static constexpr std::array<const char*, 5> kOs2{"BA", "CI", "CP", "IC", "PT"};
    for (const char* tag : kOs2)
      if (fh[0] == uint8_t(tag[0]) && fh[1] == uint8_t(tag[1])) unsupported();
    notBmp();
  }
  uint32_t offBits = load32le(fh + 10);
  uint32_t headerSize = load32le(fh + 14);
  if (headerSize < 12 || headerSize > 4096) {
    if (headerSize > 4096 || headerSize == 0) notBmp();
    unsupported();
  }
  const uint32_t readable = std::min<uint32_t>(headerSize, 124);
  std::array<uint8_t, 124> h{};
  store32le(h.data(), headerSize);
  if (14 + uint64_t{headerSize} > fileSize) failRead(messages::kTruncated);
  file_.readExact(h.data() + 4, readable - 4);

  int64_t width = 0, height = 0;
  uint32_t planes = 1, clrUsed = 0;
  bool core = headerSize == 12;
  if (core) {
    width = load16le(&h[4]);
    height = static_cast<int16_t>(load16le(&h[6]));
    planes = load16le(&h[8]);
    bitCount_ = load16le(&h[10]);
  } else {
    if (headerSize < 16) unsupported();
    width = static_cast<int32_t>(load32le(&h[4]));
    height = static_cast<int32_t>(load32le(&h[8]));
    planes = load16le(&h[12]);
    bitCount_ = load16le(&h[14]);
    if (headerSize >= 20) compression_ = load32le(&h[16]);
    if (headerSize >= 36) clrUsed = load32le(&h[32]);
  }
  (void)planes;  // some writers put 0 here; the pixels are still readable
  // OS/2 2.x headers (16 to 64 bytes, other than the Windows sizes) number their
  // compressions differently: 3 is Huffman 1D and 4 is RLE24, neither of which we read.
  const bool os2v2 = !core && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
                     headerSize != 108 && headerSize != 124 && headerSize <= 64;
  if (os2v2 && (compression_ == 3 || compression_ == 4)) unsupported();
  if (compression_ != kBiRgb && compression_ != kBiRle8 && compression_ != kBiRle4 &&
      compression_ != kBiBitfields && compression_ != kBiAlphaBitfields)
    unsupported();  // JPEG or PNG inside a BMP, CMYK variants
  switch (bitCount_) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: unsupported();
  }
  if (compression_ == kBiRle8 && bitCount_ != 8) notBmp();
  if (compression_ == kBiRle4 && bitCount_ != 4) notBmp();
  if ((compression_ == kBiBitfields || compression_ == kBiAlphaBitfields) && bitCount_ != 16 &&
      bitCount_ != 32)
    unsupported();

  if (width <= 0 || height == 0) {
    if (width == 0 || height == 0) failRead(messages::kEmptyImage);
    notBmp();
  }
  topDown_ = height < 0;
  if (topDown_) height = -height;
  checkImageSize(static_cast<uint64_t>(width), static_cast<uint64_t>(height), kMaxBmpSide);
  info_.width = static_cast<uint32_t>(width);
  info_.height = static_cast<uint32_t>(height);

  uint64_t afterHeader = 14 + uint64_t{headerSize};
  // Masks: in the header from 52 bytes on, else right after a 40-byte header.
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression_ == kBiBitfields || compression_ == kBiAlphaBitfields) {
    if (headerSize >= 52) {
      masks[0] = load32le(&h[40]);
      masks[1] = load32le(&h[44]);
      masks[2] = load32le(&h[48]);
      if (headerSize >= 56) masks[3] = load32le(&h[52]);
    } else {
      uint8_t m[16];
      size_t n = compression_ == kBiAlphaBitfields ? 16 : 12;
      file_.readExact(m, n);
      for (size_t i = 0; i < n / 4; ++i) masks[i] = load32le(m + 4 * i);
      afterHeader += n;
    }
    // Masks that run into the pixels mean the header lies about its layout.
    if (offBits != 0 && afterHeader > offBits) notBmp();
  } else if (bitCount_ == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bitCount_ == 32) {
    masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
  }
  if (bitCount_ == 16) {
    for (auto& m : masks) m &= 0xFFFF;
  }
  red_ = MaskChannel(masks[0]);
  green_ = MaskChannel(masks[1]);
  blue_ = MaskChannel(masks[2]);
  alpha_ = MaskChannel(masks[3]);
  plainBgrx_ = bitCount_ == 32 && masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 &&
               masks[2] == 0x000000FF && (masks[3] == 0 || masks[3] == 0xFF000000);

  if (bitCount_ <= 8) {
    uint32_t maxColors = 1u << bitCount_;
    paletteSize_ = clrUsed == 0 ? maxColors : std::min(clrUsed, maxColors);
    const unsigned entryBytes = core ? 3 : 4;
    uint64_t paletteBytes = uint64_t{paletteSize_} * entryBytes;
    if (afterHeader + paletteBytes > fileSize) failRead(messages::kTruncated);
    std::vector<uint8_t> raw(paletteBytes);
    file_.seek(afterHeader);
    file_.readExact(raw.data(), raw.size());
    info_.palette.resize(paletteSize_);
    for (uint32_t i = 0; i < paletteSize_; ++i) {
      const uint8_t* e = raw.data() + i * entryBytes;
      info_.palette[i] = PaletteEntry{e[2], e[1], e[0], 255};
    }
    afterHeader += paletteBytes;
    info_.layout = PixelLayout::Palette8;
  } else {
    info_.layout = alpha_.max != 0   ? PixelLayout::Rgba8
                   : bitCount_ == 24 ? PixelLayout::Bgr8
                                     : PixelLayout::Rgb8;
  }

  // An embedded ICC profile (v5 header); its offset counts from the info header.
  if (headerSize >= 124 && load32le(&h[56]) == kProfileEmbedded) {
    uint64_t profileOffset = 14 + uint64_t{load32le(&h[112])};
    uint32_t profileSize = load32le(&h[116]);
    if (profileSize > 0 && profileSize <= kMaxMetadataBytes &&
        profileOffset + profileSize <= fileSize) {
      info_.icc.resize(profileSize);
      file_.seek(profileOffset);
      file_.readExact(info_.icc.data(), profileSize);
    }
  }

  pixelOffset_ = offBits != 0 ? offBits : afterHeader;
  if (pixelOffset_ > fileSize) failRead(messages::kTruncated);
  fileStride_ = (mulChecked(info_.width, bitCount_) + 31) / 32 * 4;
  if (compression_ == kBiRle8 || compression_ == kBiRle4) {
    decodeRle();
  } else {
    uint64_t pixelBytes = mulChecked(fileStride_, info_.height);
    if (pixelBytes > fileSize - pixelOffset_) failRead(messages::kTruncated);
  }
}

void BmpSource::decodeRle() {
  const uint64_t fileSize = file_.size();
  const uint64_t w64 = info_.width, h64 = info_.height;
  rleHold_ = MemoryHold(budget_, w64 * h64);
  MemoryHold dataHold(budget_, fileSize - pixelOffset_);
  std::vector<uint8_t> data(fileSize - pixelOffset_);
  file_.seek(pixelOffset_);
  file_.readExact(data.data(), data.size());
  const uint32_t w = info_.width, h = info_.height;
  rle_.assign(size_t{w} * h, 0);
  const bool four = compression_ == kBiRle4;
  // Rows count from the bottom unless the height was negative.
  auto rowPtr = [&](uint32_t y) { return rle_.data() + size_t{topDown_ ? y : h - 1 - y} * w; };
  auto clampIndex = [&](uint32_t v) { return uint8_t(v < paletteSize_ ? v : 0); };
  size_t p = 0;
  uint32_t x = 0, y = 0;
  bool ended = false;
  while (y < h) {
    if (p + 2 > data.size()) break;
    uint8_t count = data[p], value = data[p + 1];
    p += 2;
    if (count > 0) {
      uint8_t* row = rowPtr(y);
      for (uint32_t i = 0; i < count && x < w; ++i, ++x) {
        uint32_t v = four ? ((i & 1) ? value & 0x0F : value >> 4) : value;
        row[x] = clampIndex(v);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap: the rest keeps index 0
      ended = true;
      break;
    } else if (value == 2) {  // delta
      if (p + 2 > data.size()) break;
      x = std::min<uint32_t>(x + data[p], w);
      y += data[p + 1];
      p += 2;
    } else {  // absolute run of `value` pixels, padded to 16 bits
      uint32_t n = value;
      size_t bytes = four ? (n + 1) / 2 : n;
      if (p + bytes > data.size()) break;
      if (y < h) {
        uint8_t* row = rowPtr(y);
        for (uint32_t i = 0; i < n; ++i) {
          uint32_t v =
              four ? ((i & 1) ? data[p + i / 2] & 0x0F : data[p + i / 2] >> 4) : data[p + i];
          if (x < w) row[x++] = clampIndex(v);
        }
      }
      p += bytes + (bytes & 1);
    }
  }
  // Data that stops before the last row without an end-of-bitmap mark is cut off.
  if (!ended && y < h) failRead(messages::kTruncated);
}

void BmpSource::decodeRow(const uint8_t* src, uint8_t* dst) const {
  const uint32_t w = info_.width;
  switch (bitCount_) {
    case 1:
    case 2:
    case 4: {
      const unsigned bits = bitCount_, perByte = 8 / bits, mask = (1u << bits) - 1;
      for (uint32_t x = 0; x < w; ++x) {
        unsigned shift = 8 - bits * (x % perByte + 1);
        uint32_t v = (src[x / perByte] >> shift) & mask;
        dst[x] = uint8_t(v < paletteSize_ ? v : 0);
      }
      break;
    }
    case 8:
      if (paletteSize_ == 256) {
        std::memcpy(dst, src, w);
      } else {
        for (uint32_t x = 0; x < w; ++x) dst[x] = src[x] < paletteSize_ ? src[x] : 0;
      }
      break;
    case 24:
      std::memcpy(dst, src, size_t{w} * 3);  // stays in BMP's blue-green-red order
      break;
    case 32:
      if (plainBgrx_) {
        const bool alpha = alpha_.max != 0;
        for (uint32_t x = 0; x < w; ++x, src += 4) {
          *dst++ = src[2];
          *dst++ = src[1];
          *dst++ = src[0];
          if (alpha) *dst++ = src[3];
        }
        break;
      }
      [[fallthrough]];
    case 16: {
      const bool alpha = alpha_.max != 0;
      const unsigned bytes = bitCount_ / 8;
      for (uint32_t x = 0; x < w; ++x, src += bytes) {
        uint32_t px = bytes == 2 ? load16le(src) : load32le(src);
        *dst++ = red_.value(px);
        *dst++ = green_.value(px);
        *dst++ = blue_.value(px);
        if (alpha) *dst++ = alpha_.value(px);
      }
      break;
    }
  }
}

void BmpSource::readRows(uint8_t* dst, size_t stride, uint32_t count) {
  count = std::min(count, info_.height - nextRow_);
  const uint32_t w = info_.width;
  if (!rle_.empty()) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t y = nextRow_ + i;
      const uint8_t* row = rle_.data() + size_t{y} * w;  // stored top-down
      std::memcpy(dst + i * stride, row, w);
    }
    nextRow_ += count;
    return;
  }
  // The strip's rows lie together in the file, in reverse order when bottom-up.
  uint32_t firstFileRow = topDown_ ? nextRow_ : info_.height - nextRow_ - count;
  strip_.resize(fileStride_ * count);
  file_.seek(pixelOffset_ + uint64_t{firstFileRow} * fileStride_);
  file_.readExact(strip_.data(), strip_.size());
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t fileRow = topDown_ ? i : count - 1 - i;
    decodeRow(strip_.data() + fileRow * fileStride_, dst + i * stride);
  }
  nextRow_ += count;
}

}  // namespace

std::unique_ptr<RowSource> openBmp(InputFile& file, MemoryBudget& budget) {
  return std::make_unique<BmpSource>(file, budget);
}

}  // namespace pixmorph
