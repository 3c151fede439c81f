// PNG encoder of our own: rows are filtered as they arrive (per row the filter
// whose bytes have the smallest sum of absolute values) and compressed with libdeflate in one
// piece, which is both faster and smaller than zlib. An image whose filtered data would pass
// PngCompression::wholeImageBytes is compressed with zlib as a stream instead, so very large
// images need no more than a few rows of memory; with more than one thread the stream is
// compressed in bands (banded_deflate.h), the caller's thread filtering rows meanwhile.
// The ICC profile goes into iCCP, EXIF into eXIf, XMP into iTXt; PNG has no place for IPTC.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "formats/png/banded_deflate.h"
#include "base/byte_order.h"
#include "base/error.h"
#include "memory/large_buffer.h"
#include "base/messages.h"
#include "formats/png/png_filter.h"
#include "formats/png/png_codec.h"

namespace pixmorph {
namespace {

// Filtered photographs are mostly short residuals. Measured on the twelve photographs
// of the benchmark corpus (81 megapixels, rows filtered by the smallest sum of
// absolute values): level 6 writes 74.0 MB, level 7 73.1 MB in 1.7 to 2.3 times level
// 6's time, level 8 72.0 MB in about twice level 7's. ImageMagick writes 73.9 MB and
// GraphicsMagick 73.8 MB, so level 7 is the cheapest that stays below both. Choosing
// rows by their entropy instead saves 0.3% of the bytes for about a tenth more time.
// Palette images gain nothing from it.
constexpr int kDeflateLevel = 7;
constexpr int kPaletteDeflateLevel = 6;
constexpr int kProfileDeflateLevel = 6;
constexpr int kZlibLevel = 6;
constexpr size_t kIdatChunkBytes = 1u << 20;

[[noreturn]] void failOutput() {
  failWrite("Cannot write output file: " + errnoText(errno));
}

class PngWriter final : public RowSink {
 public:
  PngWriter(MemoryBudget& budget, const PngCompression& compression)
      : budget_(budget), compression_(compression) {}
  ~PngWriter() override {
    if (zlibActive_) deflateEnd(&zs_);
  }
  PixelLayout targetLayout(const ImageInfo& source) const override {
    return source.layout == PixelLayout::Bgr8 ? PixelLayout::Rgb8 : source.layout;
  }
  void begin(const ImageInfo& image, FILE* out) override;
  void writeRows(const uint8_t* rows, size_t stride, uint32_t count) override;
  void finish() override;

 private:
  void writeChunk(const char type[4], const uint8_t* data, size_t length);
  void packRow(const uint8_t* src, uint8_t* dst) const;
  void streamDeflate(const uint8_t* data, size_t length, int flush);
  void compressRow(const uint8_t* filtered, size_t length);
  void putIdatBytes(const uint8_t* data, size_t length);

  FILE* out_ = nullptr;
  PixelLayout layout_ = PixelLayout::Rgb8;
  uint32_t width_ = 0, height_ = 0;
  unsigned bitDepth_ = 8;
  unsigned grayScale_ = 1;    // grey levels are stored divided by this (low bit depths)
  unsigned filterBytes_ = 3;  // bytes per complete pixel, at least 1
  size_t packedBytes_ = 0;    // bytes of one row as stored
  bool adaptiveFilter_ = true;
  bool whole_ = true;
  MemoryBudget& budget_;
  const PngCompression compression_;
  MemoryHold wholeHold_;  // the filtered rows and their compressed form
  MemoryHold rowsHold_;
  LargeBuffer filtered_;     // whole mode: every filtered row
  size_t filteredUsed_ = 0;  // bytes of it written so far
  std::vector<uint8_t> previous_, current_, rowOut_;
  PngFilter filter_;
  z_stream zs_{};
  bool zlibActive_ = false;
  std::vector<uint8_t> zout_;
  size_t zoutUsed_ = 0;  // banded: bytes of zout_ waiting for their IDAT chunk
  MemoryHold bandsHold_;
  std::unique_ptr<BandedDeflate> bands_;
};

void PngWriter::writeChunk(const char type[4], const uint8_t* data, size_t length) {
  uint8_t head[8];
  store32be(head, static_cast<uint32_t>(length));
  std::memcpy(head + 4, type, 4);
  uint32_t crc = libdeflate_crc32(0, head + 4, 4);
  if (length) crc = libdeflate_crc32(crc, data, length);
  uint8_t tail[4];
  store32be(tail, crc);
  if (std::fwrite(head, 1, 8, out_) != 8) failOutput();
  if (length && std::fwrite(data, 1, length, out_) != length) failOutput();
  if (std::fwrite(tail, 1, 4, out_) != 4) failOutput();
}

void PngWriter::begin(const ImageInfo& image, FILE* out) {
  out_ = out;
  layout_ = image.layout;
  width_ = image.width;
  height_ = image.height;
  uint8_t colorType = 0;
  unsigned channels = 1;
  switch (layout_) {
    case PixelLayout::Gray8:
    case PixelLayout::Gray16:
      colorType = 0;
      channels = 1;
      break;
    case PixelLayout::GrayAlpha8:
    case PixelLayout::GrayAlpha16:
      colorType = 4;
      channels = 2;
      break;
    case PixelLayout::Rgb8:
    case PixelLayout::Rgb16:
    case PixelLayout::Bgr8:
      colorType = 2;
      channels = 3;
      break;
    case PixelLayout::Rgba8:
    case PixelLayout::Rgba16:
      colorType = 6;
      channels = 4;
      break;
    case PixelLayout::Palette8:
      colorType = 3;
      channels = 1;
      break;
  }
  bitDepth_ = is16Bit(layout_) ? 16 : 8;
  if (layout_ == PixelLayout::Palette8) {
    size_t n = image.palette.size();
    bitDepth_ = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  }
  if (layout_ == PixelLayout::Gray8 &&
      (image.grayBitDepth == 1 || image.grayBitDepth == 2 || image.grayBitDepth == 4)) {
    bitDepth_ = image.grayBitDepth;
    grayScale_ = 255 / ((1u << bitDepth_) - 1);
  }
  packedBytes_ = (size_t{width_} * channels * bitDepth_ + 7) / 8;
  filterBytes_ = std::max(1u, channels * bitDepth_ / 8);
  // Palette and low-bit-depth images compress best unfiltered.
  adaptiveFilter_ = layout_ != PixelLayout::Palette8 && bitDepth_ >= 8;

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::fwrite(kSignature, 1, 8, out_) != 8) failOutput();
  uint8_t ihdr[13];
  store32be(ihdr, width_);
  store32be(ihdr + 4, height_);
  ihdr[8] = uint8_t(bitDepth_);
  ihdr[9] = colorType;
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  writeChunk("IHDR", ihdr, sizeof ihdr);

  if (!image.icc.empty()) {
    static const char kName[] = "ICC Profile";
    libdeflate_compressor* c = libdeflate_alloc_compressor(kProfileDeflateLevel);
    if (!c) failWrite(messages::kOutOfMemory);
    std::vector<uint8_t> chunk(sizeof kName + 1 +
                               libdeflate_zlib_compress_bound(c, image.icc.size()));
    std::memcpy(chunk.data(), kName, sizeof kName);  // name and its terminating zero
    chunk[sizeof kName] = 0;                         // compression method
    size_t n =
        libdeflate_zlib_compress(c, image.icc.data(), image.icc.size(),
                                 chunk.data() + sizeof kName + 1, chunk.size() - sizeof kName - 1);
    libdeflate_free_compressor(c);
    if (n > 0) writeChunk("iCCP", chunk.data(), sizeof kName + 1 + n);
  }
  if (layout_ == PixelLayout::Palette8) {
    std::vector<uint8_t> plte, trns;
    for (const PaletteEntry& e : image.palette) {
      plte.insert(plte.end(), {e.r, e.g, e.b});
      trns.push_back(e.a);
    }
    while (!trns.empty() && trns.back() == 255) trns.pop_back();
    writeChunk("PLTE", plte.data(), plte.size());
    if (!trns.empty()) writeChunk("tRNS", trns.data(), trns.size());
  }
  if (!image.exif.empty()) writeChunk("eXIf", image.exif.data(), image.exif.size());
  if (!image.xmp.empty()) {
    // iTXt: keyword, its zero, uncompressed, no language tag, no translated keyword.
    static const char kKeyword[] = "XML:com.adobe.xmp";
    std::vector<uint8_t> chunk(kKeyword, kKeyword + sizeof kKeyword);
    chunk.insert(chunk.end(), {0, 0, 0, 0});
    chunk.insert(chunk.end(), image.xmp.begin(), image.xmp.end());
    writeChunk("iTXt", chunk.data(), chunk.size());
  }

  const uint64_t filteredBytes = uint64_t{height_} * (packedBytes_ + 1);
  // The filtered rows and, at the end, their compressed form (at most about as large).
  whole_ = filteredBytes <= compression_.wholeImageBytes && budget_.tryTake(2 * filteredBytes);
  if (whole_) wholeHold_ = MemoryHold::adopt(budget_, 2 * filteredBytes);
  const unsigned threads = compression_.threads;
  const size_t bandBytes = compression_.bandBytes;
  const bool banded = !whole_ && threads > 1 && filteredBytes > 2 * bandBytes &&
                      budget_.tryTake(BandedDeflate::memoryFor(threads, bandBytes));
  if (whole_) {
    filtered_ = LargeBuffer(filteredBytes);
  } else if (banded) {
    bandsHold_ = MemoryHold::adopt(budget_, BandedDeflate::memoryFor(threads, bandBytes));
    zout_.resize(kIdatChunkBytes);
    bands_ = std::make_unique<BandedDeflate>(
        kZlibLevel, threads, bandBytes,
        [this](const uint8_t* data, size_t length) { putIdatBytes(data, length); });
  } else {
    if (deflateInit(&zs_, kZlibLevel) != Z_OK) failWrite(messages::kOutOfMemory);
    zlibActive_ = true;
    zout_.resize(kIdatChunkBytes);
    zs_.next_out = zout_.data();
    zs_.avail_out = static_cast<uInt>(zout_.size());
  }
  // The rows below and the filter's five candidates.
  rowsHold_ = MemoryHold(budget_, 8 * uint64_t{packedBytes_ + 1});
  previous_.assign(packedBytes_, 0);
  current_.resize(packedBytes_);
  rowOut_.resize(packedBytes_ + 1);
  filter_.reserve(packedBytes_);
}

void PngWriter::packRow(const uint8_t* src, uint8_t* dst) const {
  if (bitDepth_ < 8) {
    std::memset(dst, 0, packedBytes_);
    const unsigned perByte = 8 / bitDepth_;
    for (uint32_t x = 0; x < width_; ++x)
      dst[x / perByte] |= uint8_t((src[x] / grayScale_) << (8 - bitDepth_ * (x % perByte + 1)));
  } else if (bitDepth_ == 16) {
    for (size_t i = 0; i < packedBytes_; i += 2) {
      uint16_t v;
      std::memcpy(&v, src + i, 2);
      store16be(dst + i, v);
    }
  } else {
    std::memcpy(dst, src, packedBytes_);
  }
}

void PngWriter::streamDeflate(const uint8_t* data, size_t length, int flush) {
  zs_.next_in = const_cast<Bytef*>(data);
  zs_.avail_in = static_cast<uInt>(length);
  for (;;) {
    int r = deflate(&zs_, flush);
    if (r == Z_STREAM_ERROR) failWrite("Cannot compress PNG data");
    if (zs_.avail_out == 0 || (flush == Z_FINISH && r == Z_STREAM_END)) {
      size_t n = zout_.size() - zs_.avail_out;
      if (n) writeChunk("IDAT", zout_.data(), n);
      zs_.next_out = zout_.data();
      zs_.avail_out = static_cast<uInt>(zout_.size());
    }
    if (flush == Z_FINISH ? r == Z_STREAM_END : (zs_.avail_in == 0 && zs_.avail_out != 0)) break;
  }
}

void PngWriter::writeRows(const uint8_t* rows, size_t stride, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* src = rows + i * stride;
    const uint8_t* packed = src;
    if (bitDepth_ != 8) {
      packRow(src, current_.data());
      packed = current_.data();
    }
    uint8_t* out;
    if (whole_) {
      out = filtered_.data() + filteredUsed_;
      filteredUsed_ += packedBytes_ + 1;
    } else {
      out = rowOut_.data();
    }
    if (adaptiveFilter_) {
      filter_.filter(packed, previous_.data(), packedBytes_, filterBytes_, out);
      std::memcpy(previous_.data(), packed, packedBytes_);
    } else {
      out[0] = 0;
      std::memcpy(out + 1, packed, packedBytes_);
    }
    if (!whole_) compressRow(out, packedBytes_ + 1);
  }
}

void PngWriter::compressRow(const uint8_t* filtered, size_t length) {
  if (bands_)
    bands_->add(filtered, length);
  else
    streamDeflate(filtered, length, Z_NO_FLUSH);
}

// Banded: the stream's bytes as they come, in IDAT chunks of kIdatChunkBytes.
void PngWriter::putIdatBytes(const uint8_t* data, size_t length) {
  while (length > 0) {
    const size_t n = std::min(length, zout_.size() - zoutUsed_);
    std::memcpy(zout_.data() + zoutUsed_, data, n);
    zoutUsed_ += n;
    data += n;
    length -= n;
    if (zoutUsed_ == zout_.size()) {
      writeChunk("IDAT", zout_.data(), zoutUsed_);
      zoutUsed_ = 0;
    }
  }
}

void PngWriter::finish() {
  if (whole_) {
    libdeflate_compressor* c =
        libdeflate_alloc_compressor(adaptiveFilter_ ? kDeflateLevel : kPaletteDeflateLevel);
    if (!c) failWrite(messages::kOutOfMemory);
    size_t bound = libdeflate_zlib_compress_bound(c, filteredUsed_);
    // The bound is only reserved: pages never written are never touched.
    LargeBuffer compressed;
    try {
      compressed = LargeBuffer(bound);
    } catch (const std::bad_alloc&) {
      libdeflate_free_compressor(c);
      failWrite(messages::kOutOfMemory);
    }
    size_t n =
        libdeflate_zlib_compress(c, filtered_.data(), filteredUsed_, compressed.data(), bound);
    libdeflate_free_compressor(c);
    if (n == 0) failWrite("Cannot compress PNG data");
    filtered_ = LargeBuffer();
    for (size_t at = 0; at < n; at += kIdatChunkBytes)
      writeChunk("IDAT", compressed.data() + at, std::min(kIdatChunkBytes, n - at));
  } else if (bands_) {
    bands_->finish();
    bands_.reset();
    if (zoutUsed_) writeChunk("IDAT", zout_.data(), zoutUsed_);
  } else {
    streamDeflate(nullptr, 0, Z_FINISH);
    deflateEnd(&zs_);
    zlibActive_ = false;
  }
  writeChunk("IEND", nullptr, 0);
}

}  // namespace

std::unique_ptr<RowSink> makePngWriter(MemoryBudget& budget, const PngCompression& compression) {
  return std::make_unique<PngWriter>(budget, compression);
}

}  // namespace pixmorph
