// TIFF decoder over libtiff: the first page, read a band (a strip, or a row of tiles) at a
// time, so that only one band of the image is held. libtiff decompresses (none, LZW,
// Deflate, PackBits, JPEG, CCITT, ...) and puts 16-bit samples in host order; the samples
// are unpacked here: 1 to 16 bits or 32-bit float, grey, RGB, palette or CMYK, with alpha,
// planes interleaved or separate. What that does not cover (YCbCr outside JPEG, old-style
// JPEG, CIELab) goes through libtiff's RGBA reader. The page's orientation tag is handed on
// to be applied like EXIF's.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/checked.h"
#include "base/error.h"
#include "base/messages.h"
#include "formats/tiff/tiff_codec.h"

namespace pixmorph {
namespace {

// Largest single allocation libtiff may make for one file (a strip, a tile, a table).
constexpr tmsize_t kMaxTiffAllocation = tmsize_t{256} << 20;

// Shared by libtiff's I/O callbacks (as the client handle) and by its error handler (as user
// data), so the first error libtiff reports during any call can be quoted when that call fails.
struct TiffReadContext {
  InputFile* file;
  std::string error;  // libtiff's first complaint
};

// Returns whatever count readSome gives; libtiff treats fewer bytes than asked as a short read
// rather than as an error code.
tsize_t readProc(thandle_t handle, tdata_t dst, tsize_t size) {
  auto* context = static_cast<TiffReadContext*>(handle);
  return static_cast<tsize_t>(context->file->readSome(dst, static_cast<size_t>(size)));
}
// The file is opened "r", so libtiff has no reason to write; a write attempt gets -1, libtiff's
// failure value.
tsize_t writeProc(thandle_t, tdata_t, tsize_t) {
  return -1;
}
// Turns `whence` into an absolute position (SEEK_SET keeps `offset` as is) and clamps it to the
// file's end, so seeking past the end succeeds. For example, in a 1000-byte file, SEEK_CUR from
// 900 by 200 gives 1100, clamped to 1000.
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  auto* context = static_cast<TiffReadContext*>(handle);
  InputFile& file = *context->file;
  uint64_t target = offset;
  if (whence == SEEK_CUR) target += file.tell();
  if (whence == SEEK_END) target += file.size();
  if (target > file.size()) target = file.size();  // reads there come back short
  file.seek(target);
  return target;
}
// Closes nothing: the InputFile is not owned here, and TIFFClose only frees libtiff's own state.
int closeProc(thandle_t) {
  return 0;
}
toff_t sizeProc(thandle_t handle) {
  return static_cast<TiffReadContext*>(handle)->file->size();
}
// Declines mapping, so libtiff reads everything through readProc; the "m" in the open mode asks
// for the same.
int mapProc(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

// Keeps only the first message, formatted into 200 bytes (vsnprintf truncates longer ones). Later
// errors are dropped, because they may only follow from the first.
int onError(TIFF*, void* user, const char* /*module*/, const char* format, va_list args) {
  auto* context = static_cast<TiffReadContext*>(user);
  if (context->error.empty()) {
    char text[200];
    std::vsnprintf(text, sizeof text, format, args);
    context->error = text;
  }
  return 1;  // handled: nothing goes to stderr
}
// Warnings are swallowed; only errors can reach the user through fail().
int onWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

// The constructor reads the first directory's tags and sizes the buffers. readRows then loads one
// band on demand through loadBand, and unpackRow converts each row of that band into info_.layout.
class TiffSource final : public RowSource {
 public:
  TiffSource(InputFile& file, MemoryBudget& budget);
  // Only a reader that TIFFRGBAImageBegin has set up is ended.
  ~TiffSource() override {
    if (rgbaStarted_) TIFFRGBAImageEnd(&rgba_);
  }
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override;

 private:
  // Prefers libtiff's own message to the caller's fallback text.
  [[noreturn]] void fail(const char* fallback) const {
    failRead("Invalid TIFF file: " +
             (context_.error.empty() ? std::string(fallback) : context_.error));
  }
  void chooseLayout();
  void loadBand(uint32_t band);
  uint32_t sample(const uint8_t* row, uint32_t index) const;
  void unpackRow(uint32_t row, uint8_t* dst) const;

  // Declared before tiff_, so it is destroyed after it. TIFFClose, run by tiff_'s deleter, may
  // still reach the handle that points here.
  TiffReadContext context_;
  TiffHandle tiff_{nullptr, &TIFFClose};
  ImageInfo info_;
  // These defaults are TIFF's own for absent tags; photometric_ is corrected in the constructor.
  uint16_t bits_ = 8, samples_ = 1, photometric_ = PHOTOMETRIC_MINISBLACK,
           format_ = SAMPLEFORMAT_UINT;
  bool separate_ = false, tiled_ = false;
  bool rgbaReader_ = false;  // libtiff's RGBA reader does the unpacking
  TIFFRGBAImage rgba_{};
  bool rgbaStarted_ = false;
  unsigned colours_ = 1;  // colour samples per pixel as stored (1, 3 or 4 for CMYK)
  int alphaSample_ = -1;  // index of the alpha sample, -1 when none
  bool premultiplied_ = false;
  // bandRows_ is the rows per strip, the tile length, or the whole height when the RGBA reader is
  // used; tileWidth_ is set only for tiled files.
  uint32_t bandRows_ = 0, tileWidth_ = 0;
  size_t planeRowBytes_ = 0;  // one row of one plane (or of all samples when interleaved)
  MemoryHold bandHold_;
  std::vector<uint8_t> band_;  // planes one after the other
  std::vector<uint8_t> tile_;
  // No band is loaded yet, so the first readRows always calls loadBand.
  uint32_t loadedBand_ = UINT32_MAX;
  uint32_t nextRow_ = 0;
};

// Limits libtiff's single allocations and routes its messages to context_ before opening. The seek
// to 0 makes libtiff read the header from the start, wherever earlier sniffing left the file.
TiffSource::TiffSource(InputFile& file, MemoryBudget& budget) : context_{&file, {}} {
  std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                           &TIFFOpenOptionsFree);
  if (!options) failRead(messages::kOutOfMemory);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &context_);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &context_);
  file.seek(0);
  tiff_.reset(TIFFClientOpenExt("input", "rm", &context_, readProc, writeProc, seekProc, closeProc,
                                sizeProc, mapProc, unmapProc, options.get()));
  if (!tiff_) {
    // A file under 16 bytes is reported as truncated rather than with libtiff's complaint.
    if (file.size() < 16) failRead(messages::kTruncated);
    fail("cannot read its header");
  }
  TIFF* tif = tiff_.get();
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
    fail("no image size");
  // The size is checked before any buffer is sized from it.
  checkImageSize(width, height, kMaxCodecSide);
  info_.width = width;
  info_.height = height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits_);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples_);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format_);
  // With no Photometric tag, three or more samples are taken as RGB, and fewer as grey.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric_))
    photometric_ = samples_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  separate_ = planar == PLANARCONFIG_SEPARATE;
  tiled_ = TIFFIsTiled(tif);
  // Orientation values outside 1..8 are treated as upright.
  info_.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  uint32_t iccBytes = 0;
  void* icc = nullptr;
  // Each metadata block larger than kMaxMetadataBytes is dropped whole rather than cut.
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccBytes, &icc) && icc &&
      iccBytes <= kMaxMetadataBytes)
    info_.icc.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccBytes);
  uint32_t xmpBytes = 0;
  void* xmp = nullptr;
  if (TIFFGetField(tif, TIFFTAG_XMLPACKET, &xmpBytes, &xmp) && xmp && xmpBytes <= kMaxMetadataBytes)
    info_.xmp.assign(static_cast<uint8_t*>(xmp), static_cast<uint8_t*>(xmp) + xmpBytes);
  uint32_t iptcBytes = 0;
  void* iptc = nullptr;
  if (TIFFGetField(tif, TIFFTAG_RICHTIFFIPTC, &iptcBytes, &iptc) && iptc &&
      iptcBytes <= kMaxMetadataBytes)
    info_.iptc.assign(static_cast<uint8_t*>(iptc), static_cast<uint8_t*>(iptc) + iptcBytes);
  // Counts every directory; a count of 0 is reported as 1 frame.
  info_.frames = std::max<uint32_t>(TIFFNumberOfDirectories(tif), 1);
  // Zero samples or bits would give empty rows and bad sample arithmetic below.
  if (samples_ == 0 || bits_ == 0) fail("no samples");

  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // Must come before chooseLayout, which then treats JPEG-coded YCbCr as plain RGB samples.
  if (photometric_ == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // libjpeg turns it into RGB
    photometric_ = PHOTOMETRIC_RGB;
  }
  chooseLayout();

  // The RGBA reader fills 4 bytes per pixel for the whole image; for example, 1000 x 800 holds
  // 3,200,000 bytes.
  if (rgbaReader_) {
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tif, why) || !TIFFRGBAImageBegin(&rgba_, tif, 0, why))
      failRead(std::string("Unsupported TIFF file: ") + why);
    rgbaStarted_ = true;
    // Setting the requested orientation to the stored one keeps libtiff from flipping the rows.
    rgba_.req_orientation = rgba_.orientation;  // stored order: the orientation is ours to apply
    // Whole: libtiff's RGBA reader reads bands of tiled and old-style JPEG images wrongly.
    bandRows_ = height;
    const uint64_t bytes = mulChecked(uint64_t{width} * 4, bandRows_);
    bandHold_ = MemoryHold(budget, bytes);
    band_.resize(bytes);
    return;
  }

  const unsigned planeSamples = separate_ ? 1 : samples_;
  const uint64_t rowBits = mulChecked(uint64_t{width} * planeSamples, bits_);
  // Rows are rounded up to whole bytes. For example, width 10 at 1 bit gives 10 bits, so 2 bytes;
  // width 100 with 3 interleaved 16-bit samples gives 4800 bits, so 600 bytes.
  planeRowBytes_ = static_cast<size_t>((rowBits + 7) / 8);
  uint64_t rawBytes = 0;
  if (tiled_) {
    uint32_t tileLength = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth_);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
    if (tileWidth_ == 0 || tileLength == 0 || tileWidth_ > kMaxCodecSide || tileLength > kMaxCodecSide)
      fail("bad tile size");
    bandRows_ = tileLength;
    // A negative size from libtiff (overflow) becomes 0.
    rawBytes = static_cast<uint64_t>(std::max<tmsize_t>(TIFFTileSize64(tif), 0));
  } else {
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing RowsPerStrip defaults to TIFF's huge value; the clamp turns it into the height,
    // and turns 0 into 1.
    bandRows_ = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    rawBytes = static_cast<uint64_t>(std::max<tmsize_t>(TIFFStripSize64(tif), 0));
  }
  const uint64_t planes = separate_ ? samples_ : 1;
  // The padded width of a row of tiles, every plane; libtiff's decoded and raw buffers.
  const uint64_t paddedRowBytes =
      tiled_ ? mulChecked((uint64_t{width} + tileWidth_) * planeSamples, bits_) / 8 + 1
             : planeRowBytes_;
  const uint64_t bandBytes = mulChecked(mulChecked(paddedRowBytes, bandRows_), planes);
  bandHold_ =
      MemoryHold(budget, bandBytes + 2 * std::min<uint64_t>(rawBytes, file.size() + rawBytes));
  // Unlike the hold, the band is not padded: tiles are copied in already cropped to the image
  // width.
  band_.resize(static_cast<size_t>(mulChecked(mulChecked(planeRowBytes_, bandRows_), planes)));
  if (tiled_) tile_.resize(static_cast<size_t>(rawBytes));
}

// Decides between unpacking samples here and using libtiff's RGBA reader, and sets info_.layout,
// plus the palette and grey depth where they apply.
void TiffSource::chooseLayout() {
  TIFF* tif = tiff_.get();
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  // SAMPLEFORMAT_VOID is read as unsigned integers.
  const bool integer = format_ == SAMPLEFORMAT_UINT || format_ == SAMPLEFORMAT_VOID;
  const bool sampleKnown =
      (integer && bits_ <= 16) || (format_ == SAMPLEFORMAT_IEEEFP && bits_ == 32);
  switch (photometric_) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: colours_ = 1; break;
    case PHOTOMETRIC_PALETTE: colours_ = 1; break;
    case PHOTOMETRIC_RGB: colours_ = 3; break;
    case PHOTOMETRIC_SEPARATED: {
      uint16_t inks = INKSET_CMYK;
      TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
      // Inks other than CMYK give 0 colours, which sends the image to the RGBA reader.
      colours_ = inks == INKSET_CMYK ? 4 : 0;
      break;
    }
    default: colours_ = 0;
  }
  // Any sample setup not unpacked here goes to the RGBA reader. For example, RGB with 4 samples
  // but no ExtraSamples tag gives 4 - 3 != 0.
  if (colours_ == 0 || !sampleKnown || samples_ < colours_ || samples_ - colours_ != extraCount ||
      (photometric_ == PHOTOMETRIC_PALETTE && (bits_ > 8 || !integer)) ||
      (photometric_ == PHOTOMETRIC_SEPARATED && bits_ != 8 && bits_ != 16)) {
    rgbaReader_ = true;
    info_.layout = PixelLayout::Rgba8;
    // The RGBA reader output keeps alpha only when some extra sample is alpha.
    for (uint16_t i = 0; i < extraCount; ++i)
      if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) return;
    info_.layout = PixelLayout::Rgb8;
    return;
  }
  // Only the first extra sample, the one right after the colours, is taken as alpha; later extras
  // are skipped when unpacking.
  if (extraCount > 0 &&
      (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
    alphaSample_ = colours_;
    premultiplied_ = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  const bool alpha = alphaSample_ >= 0;
  const bool wide = bits_ > 8;
  if (photometric_ == PHOTOMETRIC_PALETTE && !alpha) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue))
      fail("palette image without a palette");
    // bits_ is at most 8 here, so there are at most 256 entries, matching the colormap libtiff
    // holds.
    const size_t entries = size_t{1} << bits_;
    // Some writers store 8-bit values where 16-bit ones belong.
    bool eightBit = true;
    for (size_t i = 0; i < entries; ++i)
      if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eightBit = false;
    // If every entry is at most 255, the values are used as they stand; otherwise the high byte is
    // kept, so 65535 becomes 255 and 0x8000 becomes 128.
    const auto level = [&](uint16_t v) { return static_cast<uint8_t>(eightBit ? v : v >> 8); };
    info_.palette.resize(entries);
    for (size_t i = 0; i < entries; ++i)
      info_.palette[i] = {level(red[i]), level(green[i]), level(blue[i]), 255};
    info_.layout = PixelLayout::Palette8;
    return;
  }
  // A palette with alpha is expanded by the RGBA reader, because Palette8 carries no per-pixel
  // alpha.
  if (photometric_ == PHOTOMETRIC_PALETTE) {  // with alpha: expanded
    rgbaReader_ = true;
    info_.layout = PixelLayout::Rgba8;
    return;
  }
  if (colours_ == 1) {
    info_.layout = wide ? (alpha ? PixelLayout::GrayAlpha16 : PixelLayout::Gray16)
                        : (alpha ? PixelLayout::GrayAlpha8 : PixelLayout::Gray8);
    // The depth of 1, 2 or 4 bits is recorded; the samples themselves are still scaled up to 8
    // bits in unpackRow.
    if (!alpha && (bits_ == 1 || bits_ == 2 || bits_ == 4)) info_.grayBitDepth = bits_;
  } else {
    info_.layout = wide ? (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16)
                        : (alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
  }
}

// The last band may be short: with height 100 and 32-row bands, band 3 starts at row 96 and holds
// 4 rows.
void TiffSource::loadBand(uint32_t band) {
  TIFF* tif = tiff_.get();
  const uint32_t firstRow = band * bandRows_;
  const uint32_t rows = std::min(bandRows_, info_.height - firstRow);
  if (rgbaReader_) {
    rgba_.row_offset = static_cast<int>(firstRow);
    rgba_.col_offset = 0;
    if (!TIFFRGBAImageGet(&rgba_, reinterpret_cast<uint32_t*>(band_.data()), info_.width, rows))
      fail("cannot decode its pixels");
    loadedBand_ = band;
    return;
  }
  const unsigned planes = separate_ ? samples_ : 1;
  const size_t planeBytes = planeRowBytes_ * bandRows_;
  for (unsigned plane = 0; plane < planes; ++plane) {
    // With separate planes, plane p's rows start p * planeBytes into band_; interleaved files have
    // only plane 0.
    uint8_t* dst = band_.data() + plane * planeBytes;
    if (!tiled_) {
      const uint32_t strip = TIFFComputeStrip(tif, firstRow, static_cast<uint16_t>(plane));
      // Only the rows that exist are asked for, so the last, shorter strip fits.
      if (TIFFReadEncodedStrip(tif, strip, dst, static_cast<tmsize_t>(planeRowBytes_ * rows)) < 0)
        fail("cannot decode a strip");
      continue;
    }
    // A row of tiles, each copied into the band at its place (tile widths are multiples
    // of 16 pixels, so every tile starts on a byte).
    const size_t tileRowBytes = static_cast<size_t>(TIFFTileRowSize64(tif));
    for (uint32_t x = 0; x < info_.width; x += tileWidth_) {
      const uint32_t tile = TIFFComputeTile(tif, x, firstRow, 0, static_cast<uint16_t>(plane));
      if (TIFFReadEncodedTile(tif, tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) < 0)
        fail("cannot decode a tile");
      const size_t offset =
          static_cast<size_t>(uint64_t{x} * (separate_ ? 1 : samples_) * bits_ / 8);
      // The tile at the right edge is cropped. For example, at width 100 with 64-pixel 8-bit grey
      // tiles, the tile at x=64 copies min(64, 100 - 64) = 36 bytes of each row.
      const size_t bytes = std::min(tileRowBytes, planeRowBytes_ - offset);
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(dst + r * planeRowBytes_ + offset, tile_.data() + r * tileRowBytes, bytes);
    }
  }
  loadedBand_ = band;
}

// Sample `index` of a row of one plane, as an integer of bits_ bits (floats as 16 bits).
uint32_t TiffSource::sample(const uint8_t* row, uint32_t index) const {
  // Other depths are read bit by bit, most significant first. For example, at 4 bits, index 3
  // covers bits 12..15, the low nibble of byte 1.
  switch (bits_) {
    case 8: return row[index];
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * size_t{index}, 2);
      return v;
    }
    case 32: {
      float f;
      std::memcpy(&f, row + 4 * size_t{index}, 4);
      if (!(f > 0)) return 0;  // NaN too
      // Floats are clamped to 0..1 and scaled to 16 bits: 0.5 gives lround(32767.5) = 32768.
      return f >= 1 ? 65535 : static_cast<uint32_t>(std::lround(f * 65535.0f));
    }
    default: {
      const uint64_t bit = uint64_t{index} * bits_;
      uint32_t v = 0;
      for (unsigned i = 0; i < bits_; ++i) {
        const uint64_t b = bit + i;
        v = v << 1 | ((row[b >> 3] >> (7 - (b & 7))) & 1);
      }
      return v;
    }
  }
}

void TiffSource::unpackRow(uint32_t row, uint8_t* dst) const {
  const uint32_t inBand = row % bandRows_;
  if (rgbaReader_) {
    // The RGBA reader's band holds 4 bytes per pixel in the order read here: three colours, then
    // alpha.
    const uint8_t* src = band_.data() + size_t{inBand} * info_.width * 4;
    const bool alpha = info_.layout == PixelLayout::Rgba8;
    for (uint32_t x = 0; x < info_.width; ++x, src += 4) {
      const uint8_t a = src[3];
      for (int c = 0; c < 3; ++c)  // libtiff hands alpha over premultiplied
        *dst++ = !alpha || a == 255 ? src[c]
                 : a == 0           ? 0
                          : static_cast<uint8_t>(std::min(255, (src[c] * 255 + a / 2) / a));
      if (alpha) *dst++ = a;
    }
    return;
  }
  const unsigned planes = separate_ ? samples_ : 1;
  const size_t planeBytes = planeRowBytes_ * bandRows_;
  const uint8_t* rows[32];
  // At most 32 plane rows are tracked; samples of any later plane are read from the last tracked
  // one.
  const unsigned used = std::min<unsigned>(planes, 32);
  for (unsigned p = 0; p < used; ++p)
    rows[p] = band_.data() + p * planeBytes + size_t{inBand} * planeRowBytes_;
  const auto at = [&](uint32_t x, unsigned s) {
    return separate_ ? sample(rows[std::min(s, used - 1)], x) : sample(rows[0], x * samples_ + s);
  };
  // Floats already arrive as 16-bit values from sample(), so their maximum is 65535.
  const uint32_t max = bits_ == 32 ? 65535 : (1u << bits_) - 1;
  const bool wide = is16Bit(info_.layout);
  const uint32_t outMax = wide ? 65535 : 255;
  const auto scale = [&](uint32_t v) -> uint32_t {
    if (max == outMax) return v;
    // Rounds to the output range. For example, 4-bit 10 to 8 bits gives (2550 + 7) / 15 = 170.
    return static_cast<uint32_t>((uint64_t{v} * outMax + max / 2) / max);
  };
  const auto put = [&](uint32_t v) {
    if (wide) {
      const auto s = static_cast<uint16_t>(v);
      std::memcpy(dst, &s, 2);
      dst += 2;
    } else {
      *dst++ = static_cast<uint8_t>(v);
    }
  };
  const bool alpha = alphaSample_ >= 0;
  for (uint32_t x = 0; x < info_.width; ++x) {
    if (photometric_ == PHOTOMETRIC_PALETTE) {
      *dst++ = static_cast<uint8_t>(at(x, 0));
      continue;
    }
    uint32_t a = alpha ? at(x, static_cast<unsigned>(alphaSample_)) : max;
    uint32_t colour[3] = {0, 0, 0};
    if (photometric_ == PHOTOMETRIC_SEPARATED) {
      // As Pillow and browsers show CMYK without a profile: each ink darkens.
      const uint32_t k = max - at(x, 3);
      // With 8-bit samples, C=0 and K=0 give 255, C=255 gives 0, and K=255 gives 0 whatever C is.
      for (unsigned c = 0; c < 3; ++c) colour[c] = k - (at(x, c) * k + max / 2) / max;
    } else {
      for (unsigned c = 0; c < colours_; ++c) colour[c] = at(x, c);
      if (photometric_ == PHOTOMETRIC_MINISWHITE) colour[0] = max - colour[0];
    }
    const unsigned out = colours_ == 1 ? 1 : 3;
    for (unsigned c = 0; c < out; ++c) {
      uint32_t v = colour[c];
      // Un-premultiplies in the source range before scaling, clamped to max.
      if (premultiplied_ && a != max)
        v = a == 0 ? 0 : std::min<uint32_t>(max, (v * max + a / 2) / a);
      put(scale(v));
    }
    if (alpha) put(scale(a));
  }
}

void TiffSource::readRows(uint8_t* dst, size_t stride, uint32_t count) {
  // Requests past the last row are cut short, and their destination rows are left untouched.
  count = std::min(count, info_.height - nextRow_);
  for (uint32_t i = 0; i < count; ++i, ++nextRow_) {
    const uint32_t band = nextRow_ / bandRows_;
    // Rows are read in order, so each band is decoded once, when its first row is reached.
    if (band != loadedBand_) loadBand(band);
    unpackRow(nextRow_, dst + i * stride);
  }
}

}  // namespace

std::unique_ptr<RowSource> openTiff(InputFile& file, MemoryBudget& budget) {
  return std::make_unique<TiffSource>(file, budget);
}

}  // namespace pixmorph
