/*
 * Turns an EXIF JPEG thumbnail upright entirely in memory. decode reads the JPEG through fmemopen
 * into 8-bit grey or RGB rows using the jpeg* wrappers, which report failure as false.
 * uprightThumbnail then copies each output pixel from the stored pixel that storedPixelOf names.
 * It re-encodes the result at quality 90 into an open_memstream buffer. The Decompressor,
 * Compressor and FileCloser holders release libjpeg state and streams on every early return.
 */
#include "formats/shared/exif_thumbnail.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "formats/jpeg/jpeg_glue.h"
#include "pipeline/orientation.h"

namespace pixmorph {
namespace {

// An EXIF thumbnail is a preview of a few hundred pixels a side; anything larger is
// not one we turn.
constexpr uint64_t kMaxThumbnailPixels = 1u << 20;
constexpr int kThumbnailQuality = 90;

// `created` is set only after a successful create, so the destructor never destroys a struct that
// was never set up.
struct Decompressor {
  jpeg_decompress_struct d{};
  JpegErrorManager errors{};
  bool created = false;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&d);
  }
};

struct Compressor {
  jpeg_compress_struct c{};
  JpegErrorManager errors{};
  bool created = false;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&c);
  }
};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// The thumbnail as 8-bit RGB or grey pixels, or false.
bool decode(std::span<const uint8_t> jpeg, std::vector<uint8_t>& pixels, uint32_t& width,
            uint32_t& height, int& components) {
  // fmemopen takes a non-const pointer, but the stream is opened "rb" and only read.
  std::unique_ptr<FILE, FileCloser> in(
      fmemopen(const_cast<uint8_t*>(jpeg.data()), jpeg.size(), "rb"));
  if (!in) return false;
  Decompressor dec;
  if (!jpegCreateDecompress(&dec.d, &dec.errors)) return false;
  dec.created = true;
  auto source = std::make_unique<JpegFileSource>();
  if (!jpegReadHeader(&dec.d, &dec.errors, source.get(), in.get())) return false;
  // EXIF thumbnails are baseline; a file of many scans is no thumbnail of ours to decode.
  if (jpeg_has_multiple_scans(&dec.d)) return false;
  width = dec.d.image_width;
  height = dec.d.image_height;
  // The limit is 1 << 20 = 1048576 pixels, so 1024 × 1024 passes and 1025 × 1024 fails.
  if (width == 0 || height == 0 || uint64_t{width} * height > kMaxThumbnailPixels) return false;
  // Grey output stays grey, and every other colour space is asked for as RGB. CMYK and YCCK are
  // refused on the next line.
  dec.d.out_color_space = dec.d.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  if (dec.d.jpeg_color_space == JCS_CMYK || dec.d.jpeg_color_space == JCS_YCCK) return false;
  if (!jpegStartDecompress(&dec.d, &dec.errors)) return false;
  components = dec.d.output_components;
  const size_t rowBytes = size_t{width} * static_cast<size_t>(components);
  pixels.assign(rowBytes * height, 0);
  while (dec.d.output_scanline < height) {
    JSAMPROW row = pixels.data() + rowBytes * dec.d.output_scanline;
    JDIMENSION got = 0;
    // A call that reads no row ends the decode, so the loop cannot spin without progress.
    if (!jpegReadScanlines(&dec.d, &dec.errors, &row, 1, &got) || got == 0) return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> uprightThumbnail(std::span<const uint8_t> jpeg,
                                                     int orientation) {
  std::vector<uint8_t> stored;
  uint32_t width = 0, height = 0;
  int components = 3;
  if (!decode(jpeg, stored, width, height, components)) return std::nullopt;

  // Orientations 5 to 8 swap the axes, so a stored 160 × 120 thumbnail with orientation 6 comes
  // out as 120 × 160.
  const bool swap = orientation >= 5 && orientation <= 8;
  const uint32_t outWidth = swap ? height : width, outHeight = swap ? width : height;
  const size_t pixelBytes = static_cast<size_t>(components);
  // Turning keeps width × height, so the buffer has the stored size.
  std::vector<uint8_t> upright(stored.size());
  for (uint32_t y = 0; y < outHeight; ++y)
    for (uint32_t x = 0; x < outWidth; ++x) {
      uint32_t sx, sy;
      storedPixelOf(orientation, width, height, x, y, sx, sy);
      for (size_t c = 0; c < pixelBytes; ++c)
        upright[(size_t{y} * outWidth + x) * pixelBytes + c] =
            stored[(size_t{sy} * width + sx) * pixelBytes + c];
    }

  char* coded = nullptr;
  size_t codedSize = 0;
  {
    std::unique_ptr<FILE, FileCloser> out(open_memstream(&coded, &codedSize));
    if (!out) return std::nullopt;
    Compressor enc;
    bool ok = jpegCreateCompress(&enc.c, &enc.errors);
    // The destructor is armed only when creation succeeded.
    enc.created = ok;
    if (ok) {
      enc.c.image_width = outWidth;
      enc.c.image_height = outHeight;
      enc.c.input_components = components;
      enc.c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
      ok = jpegSetDefaults(&enc.c, &enc.errors, out.get(), kThumbnailQuality) &&
           jpegStartCompress(&enc.c, &enc.errors, false);
      const size_t rowBytes = size_t{outWidth} * pixelBytes;
      for (uint32_t y = 0; ok && y < outHeight; ++y) {
        JSAMPROW row = upright.data() + rowBytes * y;
        ok = jpegWriteScanlines(&enc.c, &enc.errors, &row, 1);
      }
      ok = ok && jpegFinishCompress(&enc.c, &enc.errors);
    }
    // Flushing makes `coded` and `codedSize` hold everything written. On failure the stream is
    // closed before its buffer is freed.
    if (!ok || std::fflush(out.get()) != 0) {
      out.reset();
      std::free(coded);
      return std::nullopt;
    }
  }
  // Leaving the block has destroyed the compressor and closed the stream, so `coded` is final. It
  // was allocated by open_memstream and is released with free after the copy.
  std::vector<uint8_t> result(coded, coded + codedSize);
  std::free(coded);
  return result;
}

}  // namespace pixmorph
