// PNG decoder over libspng. Rows arrive as stored (packed low bit depths, 16-bit
// samples in host order) and are widened here, so palettes stay palettes and 16-bit
// samples stay 16-bit. Interlaced images are decoded whole; others row by row. The
// image data of a plainly well-formed file is inflated here, in one piece when it is
// small (png_whole_inflate.h) and a block of rows at a time when not
// (png_streamed_inflate.h); libspng reads the rest, and takes over from the streamed
// road where its data proves damaged, so that it words every refusal.
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "base/checked.h"
#include "base/error.h"
#include "formats/shared/colour_profiles.h"
#include "formats/shared/exif.h"
#include "base/messages.h"
#include "formats/png/png_chunk_filter.h"
#include "formats/png/png_image_data.h"
#include "formats/png/png_streamed_inflate.h"
#include "formats/png/png_unfilter.h"
#include "formats/png/png_whole_inflate.h"
#include "formats/png/png_codec.h"
#include "base/size_limits.h"

namespace pixmorph {
namespace {

enum PngColorType { kGray = 0, kRgb = 2, kPalette = 3, kGrayAlpha = 4, kRgba = 6 };

[[noreturn]] void failPng(int code) {
  switch (code) {
    case SPNG_IO_EOF:
    case SPNG_IO_ERROR: failRead(messages::kTruncated);
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_EOVERFLOW: failRead(messages::kTooLarge);
    case SPNG_EMEM: failRead(messages::kOutOfMemory);
    case SPNG_ESIGNATURE: failRead("Not a valid PNG file");
    default: failRead(std::string("Invalid PNG file: ") + spng_strerror(code));
  }
}

class PngSource final : public RowSource {
 public:
  PngSource(InputFile& file, MemoryBudget& budget, const PngRoads& roads);
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override;
  bool releaseWholeImage(LargeBuffer& pixels, MemoryHold& hold) override;
  // Inflating on a thread of its own, which starts the unfiltering of each row; the rest
  // of it is done on the reader's.
  bool workAhead() override {
    return road_ == Road::Streamed && streamed_->workAhead(filterBytes_);
  }

 private:
  void decodeInterlaced(MemoryBudget& budget);
  void readTrailingChunks();
  uint32_t readInflatedRows(uint8_t* dst, size_t stride, uint32_t count);
  void handOverToLibspng();
  void widenRow(const uint8_t* raw, uint8_t* dst) const;

  // Owned here so that it is freed when the constructor fails half-way too.
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> owner_{nullptr, &spng_ctx_free};
  enum class Road { Libspng, Whole, Streamed };
  InputFile& file_;
  PngChunkFilter chunkFilter_;
  MemoryHold chunkCacheHold_;
  spng_ctx* ctx_ = nullptr;
  ImageInfo info_;
  spng_ihdr ihdr_{};
  bool hasKey_ = false;  // tRNS colour key for grey or RGB
  spng_trns trns_{};
  size_t rawRowBytes_ = 0;
  MemoryHold rowsHold_;
  std::vector<uint8_t> raw_;  // one row as stored
  MemoryHold wholeHold_;
  LargeBuffer whole_;  // an interlaced image, decoded and widened
  uint32_t nextRow_ = 0;
  bool finished_ = false;
  Road road_ = Road::Libspng;
  uint64_t imageDataStart_ = 0;   // where libspng goes on from once it has read the header
  InflatedImage inflated_;        // the filtered rows, unfiltered in place as they are read
  bool belowUnfiltered_ = false;  // the next of them is unfiltered already, with this one
  std::unique_ptr<StreamedImageData> streamed_;
  MemoryHold streamedHold_;
  std::vector<uint8_t> zeroRow_;  // the row above the first
  unsigned filterBytes_ = 1;      // bytes per complete pixel as stored, at least 1
};

PngSource::PngSource(InputFile& file, MemoryBudget& budget, const PngRoads& roads)
    : file_(file), chunkFilter_(file), chunkCacheHold_(budget, kPngChunkCacheBytes) {
  // The zlib stream's Adler-32 is checked as well as the chunk CRCs: a file whose
  // compressed data was damaged before its CRCs were computed is refused too.
  owner_.reset(spng_ctx_new(0));
  ctx_ = owner_.get();
  if (!ctx_) failRead(messages::kOutOfMemory);
  file.seek(0);
  chunkFilter_.install(ctx_);
  spng_set_image_limits(ctx_, kMaxPngSide, kMaxPngSide);
  // What libspng keeps of the chunks it still reads: little beside the ICC profile
  // and EXIF block we carry, whose sizes we limit; it is counted as held.
  spng_set_chunk_limits(ctx_, kPngChunkBytes, kPngChunkCacheBytes);
  spng_set_crc_action(ctx_, SPNG_CRC_ERROR, SPNG_CRC_DISCARD);

  if (int r = spng_get_ihdr(ctx_, &ihdr_)) failPng(r);
  checkImageSize(ihdr_.width, ihdr_.height, kMaxPngSide);
  info_.width = ihdr_.width;
  info_.height = ihdr_.height;
  const bool sixteen = ihdr_.bit_depth == 16;

  // Optional chunks: absent is fine, anything else is a damaged file.
  auto optional = [](int r) {
    if (r != 0 && r != SPNG_ECHUNKAVAIL) failPng(r);
    return r == 0;
  };
  spng_trns trns{};
  const bool hasTrns = optional(spng_get_trns(ctx_, &trns));
  switch (ihdr_.color_type) {
    case kGray:
      hasKey_ = hasTrns;
      info_.layout = sixteen ? (hasKey_ ? PixelLayout::GrayAlpha16 : PixelLayout::Gray16)
                             : (hasKey_ ? PixelLayout::GrayAlpha8 : PixelLayout::Gray8);
      if (!sixteen) info_.grayBitDepth = ihdr_.bit_depth;
      break;
    case kRgb:
      hasKey_ = hasTrns;
      info_.layout = sixteen ? (hasKey_ ? PixelLayout::Rgba16 : PixelLayout::Rgb16)
                             : (hasKey_ ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
      break;
    case kPalette: {
      spng_plte plte{};
      if (int r = spng_get_plte(ctx_, &plte)) failPng(r);
      info_.layout = PixelLayout::Palette8;
      // Indices beyond the palette are read as entry 0; keep at least one entry.
      info_.palette.resize(std::max<uint32_t>(plte.n_entries, 1));
      for (uint32_t i = 0; i < plte.n_entries; ++i)
        info_.palette[i] =
            PaletteEntry{plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue, 255};
      if (hasTrns)
        for (uint32_t i = 0; i < trns.n_type3_entries && i < plte.n_entries; ++i)
          info_.palette[i].a = trns.type3_alpha[i];
      break;
    }
    case kGrayAlpha:
      info_.layout = sixteen ? PixelLayout::GrayAlpha16 : PixelLayout::GrayAlpha8;
      break;
    case kRgba: info_.layout = sixteen ? PixelLayout::Rgba16 : PixelLayout::Rgba8; break;
    default: failRead("Invalid PNG file: bad colour type");
  }
  trns_ = trns;

  spng_iccp iccp{};
  if (optional(spng_get_iccp(ctx_, &iccp)) && iccp.profile_len > 0 &&
      iccp.profile_len <= kMaxMetadataBytes)
    info_.icc.assign(iccp.profile, iccp.profile + iccp.profile_len);
  if (info_.icc.empty()) {
    // Colour given by gAMA (and cHRM) alone, with no sRGB chunk: an equivalent profile.
    double gamma = 0;
    uint8_t srgbIntent = 0;
    if (!optional(spng_get_srgb(ctx_, &srgbIntent)) && optional(spng_get_gama(ctx_, &gamma))) {
      spng_chrm chrm{};
      std::optional<Chromaticities> primaries;
      if (optional(spng_get_chrm(ctx_, &chrm)))
        primaries = Chromaticities{chrm.white_point_x, chrm.white_point_y, chrm.red_x,
                                   chrm.red_y, chrm.green_x, chrm.green_y, chrm.blue_x,
                                   chrm.blue_y};
      const bool gray = ihdr_.color_type == kGray || ihdr_.color_type == kGrayAlpha;
      info_.icc = profileForGamma(gamma, primaries, gray);
    }
  }
  spng_exif exif{};
  if (optional(spng_get_exif(ctx_, &exif)) && exif.length > 0 && exif.length <= kMaxMetadataBytes) {
    info_.exif.assign(exif.data, exif.data + exif.length);
    info_.orientation = exifOrientation(info_.exif);
  }

  size_t imageBytes = 0;
  if (int r = spng_decoded_image_size(ctx_, SPNG_FMT_PNG, &imageBytes)) failPng(r);
  rawRowBytes_ = imageBytes / ihdr_.height;
  // Our row and the row above the first, and libspng's current and previous rows.
  rowsHold_ = MemoryHold(budget, 4 * uint64_t{rawRowBytes_ + 1});
  raw_.resize(rawRowBytes_);
  imageDataStart_ = file.tell();
  PngImageDataRun run;
  if (ihdr_.interlace_method == 0 && (roads.whole || roads.streamed) &&
      findPlainImageData(file, run)) {
    const size_t filteredRowBytes = rawRowBytes_ + 1;
    const uint64_t streamedBytes = StreamedImageData::heldBytes(filteredRowBytes, ihdr_.height);
    if (roads.whole &&
        inflateWholeImage(file, run, filteredRowBytes, ihdr_.height, budget, inflated_)) {
      road_ = Road::Whole;
      zeroRow_.assign(rawRowBytes_, 0);
    } else if (roads.streamed && budget.tryTake(streamedBytes)) {
      streamedHold_ = MemoryHold::adopt(budget, streamedBytes);
      streamed_ =
          std::make_unique<StreamedImageData>(file, run, filteredRowBytes, ihdr_.height);
      road_ = Road::Streamed;
    }
  }
  file.seek(imageDataStart_);
  if (road_ != Road::Libspng) {
    static constexpr unsigned kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    filterBytes_ = std::max(1u, kChannels[ihdr_.color_type] * ihdr_.bit_depth / 8);
    finished_ = true;  // the chunks after the image data are checked already
    return;
  }
  if (int r = spng_decode_image(ctx_, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE))
    failPng(r);
  if (ihdr_.interlace_method != 0) decodeInterlaced(budget);
}

// The passes of an interlaced image are decoded into one buffer of the widened
// size, each row packed as stored at the front; the rows are then widened in
// place from the last up (row y's widened bytes only reach stored rows below it,
// which are already done), so the image is held once.
void PngSource::decodeInterlaced(MemoryBudget& budget) {
  const size_t rowBytes = info_.rowBytes();
  const uint64_t bytes = uint64_t{std::max(rowBytes, rawRowBytes_)} * info_.height;
  wholeHold_ = MemoryHold(budget, bytes);
  // Zero: libspng may merge a pass's samples into the bytes of earlier ones.
  whole_ = LargeBuffer(bytes, LargeBuffer::Fill::Zero);
  for (;;) {
    spng_row_info row{};
    int r = spng_get_row_info(ctx_, &row);
    if (r == SPNG_EOI) break;
    if (r) failPng(r);
    r = spng_decode_row(ctx_, whole_.data() + size_t{row.row_num} * rawRowBytes_, rawRowBytes_);
    if (r == SPNG_EOI) break;
    if (r) failPng(r);
  }
  readTrailingChunks();
  for (uint32_t y = info_.height; y-- > 0;) {
    std::memcpy(raw_.data(), whole_.data() + size_t{y} * rawRowBytes_, rawRowBytes_);
    widenRow(raw_.data(), whole_.data() + size_t{y} * rowBytes);
  }
  whole_.shrink(rowBytes * info_.height);
}

// Reads what follows the image data, so a damaged checksum or a missing end is noticed.
void PngSource::readTrailingChunks() {
  finished_ = true;
  if (int r = spng_decode_chunks(ctx_); r != 0 && r != SPNG_EOI) failPng(r);
}

bool PngSource::releaseWholeImage(LargeBuffer& pixels, MemoryHold& hold) {
  if (ihdr_.interlace_method == 0 || nextRow_ != 0) return false;
  pixels = std::move(whole_);
  hold = std::move(wholeHold_);
  return true;
}

// Returns how many rows it gave: fewer than `count` only when the streamed data proved
// damaged and libspng has taken over.
uint32_t PngSource::readInflatedRows(uint8_t* dst, size_t stride, uint32_t count) {
  const size_t filteredBytes = rawRowBytes_ + 1;
  for (uint32_t i = 0; i < count; ++i, ++nextRow_) {
    uint8_t* row;
    const uint8_t* above;
    size_t unfiltered = 0;  // bytes at the start of the row
    if (road_ == Road::Streamed) {
      row = streamed_->nextRow();
      if (!row) {
        handOverToLibspng();
        return i;
      }
      above = row - filteredBytes + 1;
      unfiltered = streamed_->unfilteredBytes();
    } else {
      row = inflated_.rows.data() + size_t{nextRow_} * filteredBytes;
      above = nextRow_ ? row - filteredBytes + 1 : zeroRow_.data();
    }
    if (belowUnfiltered_) {
      belowUnfiltered_ = false;
    } else {
      uint8_t* below = road_ == Road::Streamed       ? streamed_->peekRow()
                       : nextRow_ + 1 < info_.height ? row + filteredBytes
                                                     : nullptr;
      if (below) {
        unfilterTwoRowParts(row[0], row + 1, below[0], below + 1, above, unfiltered, rawRowBytes_,
                            filterBytes_);
        belowUnfiltered_ = true;
      } else {
        unfilterRowPart(row[0], row + 1, above, unfiltered, rawRowBytes_, filterBytes_);
      }
    }
    if (ihdr_.bit_depth == 16) {
      // Stored big-endian; widenRow takes host order.
      for (size_t at = 0; at + 1 < rawRowBytes_; at += 2) {
        const uint16_t v = load16be(row + 1 + at);
        std::memcpy(raw_.data() + at, &v, 2);
      }
      widenRow(raw_.data(), dst + i * stride);
    } else {
      widenRow(row + 1, dst + i * stride);
    }
  }
  if (nextRow_ == info_.height) {
    inflated_ = InflatedImage{};
    streamed_.reset();
    streamedHold_.reset();
  }
  return count;
}

// libspng reads the image data from its start, passing over the rows already given,
// and words what is wrong with it; where it is more lenient than the streamed road
// (bytes after the zlib stream), it gives the rest of the rows.
void PngSource::handOverToLibspng() {
  streamed_.reset();
  streamedHold_.reset();
  road_ = Road::Libspng;
  finished_ = false;
  file_.seek(imageDataStart_);
  if (int r = spng_decode_image(ctx_, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE))
    failPng(r);
  for (uint32_t y = 0; y < nextRow_; ++y)
    if (int r = spng_decode_row(ctx_, raw_.data(), rawRowBytes_)) failPng(r);
}

void PngSource::readRows(uint8_t* dst, size_t stride, uint32_t count) {
  count = std::min(count, info_.height - nextRow_);
  uint32_t given = 0;
  if (road_ != Road::Libspng) {
    given = readInflatedRows(dst, stride, count);
    if (given == count) return;
  }
  if (ihdr_.interlace_method != 0) {
    const size_t rowBytes = info_.rowBytes();
    for (uint32_t i = 0; i < count; ++i, ++nextRow_)
      std::memcpy(dst + i * stride, whole_.data() + size_t{nextRow_} * rowBytes, rowBytes);
    return;
  }
  for (uint32_t i = given; i < count; ++i, ++nextRow_) {
    int r = spng_decode_row(ctx_, raw_.data(), rawRowBytes_);
    if (r != 0 && !(r == SPNG_EOI && nextRow_ + 1 == info_.height)) failPng(r);
    widenRow(raw_.data(), dst + i * stride);
  }
  if (nextRow_ == info_.height && !finished_) readTrailingChunks();
}

void PngSource::widenRow(const uint8_t* raw, uint8_t* dst) const {
  const uint32_t w = info_.width;
  const unsigned depth = ihdr_.bit_depth;
  if (depth < 8) {  // grey or palette, packed from the high bits
    const unsigned perByte = 8 / depth, mask = (1u << depth) - 1;
    const unsigned scale = ihdr_.color_type == kGray ? 255 / mask : 1;
    const uint32_t paletteSize = static_cast<uint32_t>(info_.palette.size());
    for (uint32_t x = 0; x < w; ++x) {
      unsigned v = (raw[x / perByte] >> (8 - depth * (x % perByte + 1))) & mask;
      if (ihdr_.color_type == kGray) {
        *dst++ = uint8_t(v * scale);
        if (hasKey_) *dst++ = v == trns_.gray ? 0 : 255;
      } else {
        *dst++ = uint8_t(v < paletteSize ? v : 0);
      }
    }
    return;
  }
  if (ihdr_.color_type == kPalette) {
    const uint32_t paletteSize = static_cast<uint32_t>(info_.palette.size());
    for (uint32_t x = 0; x < w; ++x) dst[x] = raw[x] < paletteSize ? raw[x] : 0;
    return;
  }
  if (!hasKey_) {
    std::memcpy(dst, raw, info_.rowBytes());
    return;
  }
  if (depth == 8) {
    if (ihdr_.color_type == kGray) {
      for (uint32_t x = 0; x < w; ++x) {
        *dst++ = raw[x];
        *dst++ = raw[x] == trns_.gray ? 0 : 255;
      }
    } else {
      for (uint32_t x = 0; x < w; ++x, raw += 3) {
        *dst++ = raw[0];
        *dst++ = raw[1];
        *dst++ = raw[2];
        *dst++ = (raw[0] == trns_.red && raw[1] == trns_.green && raw[2] == trns_.blue) ? 0 : 255;
      }
    }
    return;
  }
  // 16 bits, host order, with a colour key.
  const uint16_t* in = reinterpret_cast<const uint16_t*>(raw);
  uint16_t* out = reinterpret_cast<uint16_t*>(dst);
  if (ihdr_.color_type == kGray) {
    for (uint32_t x = 0; x < w; ++x) {
      *out++ = in[x];
      *out++ = in[x] == trns_.gray ? 0 : 65535;
    }
  } else {
    for (uint32_t x = 0; x < w; ++x, in += 3) {
      *out++ = in[0];
      *out++ = in[1];
      *out++ = in[2];
      *out++ = (in[0] == trns_.red && in[1] == trns_.green && in[2] == trns_.blue) ? 0 : 65535;
    }
  }
}

}  // namespace

std::unique_ptr<RowSource> openPng(InputFile& file, MemoryBudget& budget, const PngRoads& roads) {
  return std::make_unique<PngSource>(file, budget, roads);
}

}  // namespace pixmorph
