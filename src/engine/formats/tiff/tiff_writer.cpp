// TIFF encoder over libtiff: lossless, Deflate with horizontal differencing, in strips
// written as the rows arrive, so nothing but a strip is held. Grey, RGB and palette
// images keep their layout and 16-bit samples; alpha is stored unassociated; the ICC
// profile, XMP and IPTC go into their tags, EXIF into an Exif directory (and GPS directory)
// of its own. The pixels arrive upright, so the orientation written is 1.
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "formats/shared/exif_edit.h"
#include "base/size_limits.h"
#include "formats/tiff/tiff_codec.h"

namespace pixmorph {
namespace {

// zlib's default level: see the manual page of pixmorph-convert for sizes and times.
constexpr int kDeflateLevel = 6;

struct TiffWriteContext {
  FILE* out;
  std::string error;
};

// Every procedure fails once the stream is gone (see ~TiffWriter).
tsize_t readProc(thandle_t handle, tdata_t dst, tsize_t size) {
  FILE* out = static_cast<TiffWriteContext*>(handle)->out;
  if (!out) return -1;
  return static_cast<tsize_t>(std::fread(dst, 1, static_cast<size_t>(size), out));
}
tsize_t writeProc(thandle_t handle, tdata_t src, tsize_t size) {
  FILE* out = static_cast<TiffWriteContext*>(handle)->out;
  if (!out) return -1;
  return static_cast<tsize_t>(std::fwrite(src, 1, static_cast<size_t>(size), out));
}
toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
  FILE* out = static_cast<TiffWriteContext*>(handle)->out;
  if (!out || fseeko(out, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(out));
}
int closeProc(thandle_t) {
  return 0;
}
toff_t sizeProc(thandle_t handle) {
  FILE* out = static_cast<TiffWriteContext*>(handle)->out;
  if (!out) return 0;
  const off_t here = ftello(out);
  fseeko(out, 0, SEEK_END);
  const off_t end = ftello(out);
  fseeko(out, here, SEEK_SET);
  return static_cast<toff_t>(end);
}
int mapProc(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void unmapProc(thandle_t, tdata_t, toff_t) {}

int onError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* context = static_cast<TiffWriteContext*>(user);
  if (context->error.empty()) {
    char text[200];
    std::vsnprintf(text, sizeof text, format, args);
    context->error = text;
  }
  return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

class TiffWriter final : public RowSink {
 public:
  explicit TiffWriter(MemoryBudget& budget) : budget_(budget) {}
  // A conversion that failed part-way closes its output stream before the encoder goes:
  // libtiff's closing flush must not reach it then.
  ~TiffWriter() override { context_.out = nullptr; }
  PixelLayout targetLayout(const ImageInfo& source) const override {
    switch (source.layout) {
      case PixelLayout::Palette8:
        return source.paletteHasAlpha() ? PixelLayout::Rgba8 : PixelLayout::Palette8;
      case PixelLayout::Bgr8: return PixelLayout::Rgb8;
      default: return source.layout;
    }
  }

  void begin(const ImageInfo& image, FILE* out) override;
  void writeRows(const uint8_t* rows, size_t stride, uint32_t count) override;
  void finish() override;

 private:
  void writeExif(const std::vector<uint8_t>& block);
  [[noreturn]] void fail() const {
    if (!context_.error.empty()) failWrite("Cannot write TIFF file: " + context_.error);
    failWrite("Cannot write output file: " + errnoText(errno));
  }

  MemoryBudget& budget_;
  MemoryHold stripHold_;  // libtiff's strip as given and as compressed
  TiffWriteContext context_{nullptr, {}};
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff_{nullptr, &TIFFClose};
  uint32_t nextRow_ = 0;
  std::vector<uint8_t> row_;
};

void TiffWriter::begin(const ImageInfo& image, FILE* out) {
  context_.out = out;
  std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                           &TIFFOpenOptionsFree);
  if (!options) failWrite("Cannot write TIFF file: not enough memory");
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &context_);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &context_);
  // Classic TIFF holds 4 GiB; larger outputs go to BigTIFF.
  const uint64_t rawBytes = uint64_t{image.rowBytes()} * image.height;
  const bool bigTiff = rawBytes > (uint64_t{3} << 30);
  // The EXIF block is stored whole, so the file takes its byte order; BigTIFF's
  // directories differ from EXIF's, so a BigTIFF goes without it.
  const bool exif = !bigTiff && image.exif.size() >= 8;
  const bool bigEndian = exif && image.exif[0] == 'M';
  const char* mode = bigTiff ? "w8" : bigEndian ? "wb" : "wl";
  tiff_.reset(TIFFClientOpenExt("output", mode, &context_, readProc, writeProc, seekProc, closeProc,
                                sizeProc, mapProc, unmapProc, options.get()));
  if (!tiff_) fail();
  TIFF* tif = tiff_.get();
  const PixelLayout layout = image.layout;
  const bool alpha = hasAlpha(layout);
  const uint16_t samples = static_cast<uint16_t>(
      (isGray(layout) || layout == PixelLayout::Palette8 ? 1 : 3) + (alpha ? 1 : 0));
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, is16Bit(layout) ? 16 : 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               layout == PixelLayout::Palette8 ? PHOTOMETRIC_PALETTE
               : isGray(layout)                ? PHOTOMETRIC_MINISBLACK
                                               : PHOTOMETRIC_RGB);
  if (alpha) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (layout == PixelLayout::Palette8) {
    std::vector<uint16_t> red(256), green(256), blue(256);
    for (size_t i = 0; i < image.palette.size() && i < 256; ++i) {
      red[i] = static_cast<uint16_t>(image.palette[i].r * 257);
      green[i] = static_cast<uint16_t>(image.palette[i].g * 257);
      blue[i] = static_cast<uint16_t>(image.palette[i].b * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ZIPQUALITY, kDeflateLevel);
  TIFFSetField(tif, TIFFTAG_PREDICTOR,
               layout == PixelLayout::Palette8 ? PREDICTOR_NONE : PREDICTOR_HORIZONTAL);
  const uint32_t rowsPerStrip = static_cast<uint32_t>(
      std::clamp<uint64_t>(kStripBytes / std::max<size_t>(image.rowBytes(), 1), 1, image.height));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  stripHold_ = MemoryHold(budget_, 3 * uint64_t{rowsPerStrip} * image.rowBytes());
  if (!image.icc.empty())
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(image.icc.size()),
                 image.icc.data());
  if (!image.xmp.empty())
    TIFFSetField(tif, TIFFTAG_XMLPACKET, static_cast<uint32_t>(image.xmp.size()), image.xmp.data());
  if (!image.iptc.empty())
    TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, static_cast<uint32_t>(image.iptc.size()),
                 image.iptc.data());
  if (exif) writeExif(image.exif);
  row_.resize(image.rowBytes());
}

// The block goes right after the header, before any strip (libtiff appends strips and the
// directory at the file's end), and the image's directory points into it.
void TiffWriter::writeExif(const std::vector<uint8_t>& block) {
  FILE* out = context_.out;
  if (fseeko(out, 0, SEEK_END) != 0) fail();
  const off_t end = ftello(out);
  if (end < 0) fail();
  const uint32_t base = static_cast<uint32_t>(end + (end & 1));
  const std::optional<ExifInTiff> placed = exifForTiffAt(block, base);
  if (!placed) return;
  if ((end & 1) && std::fputc(0, out) == EOF) fail();
  if (std::fwrite(placed->bytes.data(), 1, placed->bytes.size(), out) != placed->bytes.size())
    fail();
  TIFF* tif = tiff_.get();
  for (const auto& [tag, text] : placed->texts) TIFFSetField(tif, tag, text.c_str());
  TIFFSetField(tif, TIFFTAG_EXIFIFD, uint64_t{placed->exifIfd});
  if (placed->gpsIfd) TIFFSetField(tif, TIFFTAG_GPSIFD, uint64_t{placed->gpsIfd});
}

void TiffWriter::writeRows(const uint8_t* rows, size_t stride, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, ++nextRow_) {
    // libtiff may change the row it is given (the predictor works in place).
    std::copy_n(rows + i * stride, row_.size(), row_.data());
    if (TIFFWriteScanline(tiff_.get(), row_.data(), nextRow_, 0) < 0) fail();
  }
}

void TiffWriter::finish() {
  if (!TIFFFlush(tiff_.get())) fail();
  tiff_.reset();
  if (!context_.error.empty() || std::ferror(context_.out)) fail();
}

}  // namespace

std::unique_ptr<RowSink> makeTiffWriter(MemoryBudget& budget) {
  return std::make_unique<TiffWriter>(budget);
}

}  // namespace pixmorph
