#include "formats/formats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/readers.h"
#include "formats/writers.h"

namespace pixmorph {
namespace {

// Whether `head` starts with the bytes of `magic` (zero bytes included, its end excluded).
template <size_t N>
bool startsWith(std::span<const uint8_t> head, const char (&magic)[N]) {
  return head.size() >= N - 1 && std::memcmp(head.data(), magic, N - 1) == 0;
}

// BMP

constexpr std::string_view kBmpInputExtensions[] = {"bmp", "dib"};
constexpr std::string_view kBmpOutputExtensions[] = {"bmp"};

bool sniffBmp(std::span<const uint8_t> head) {
  return startsWith(head, "BM");
}

std::unique_ptr<RowSource> openBmpFile(InputFile& file, MemoryBudget& budget, Format) {
  return openBmp(file, budget);
}

std::unique_ptr<RowSink> makeBmpFileWriter(int, unsigned, MemoryBudget&) {
  return makeBmpWriter();
}

// PNG

constexpr std::string_view kPngExtensions[] = {"png"};

bool sniffPng(std::span<const uint8_t> head) {
  return startsWith(head, "\x89PNG\r\n\x1A\n");
}

std::unique_ptr<RowSource> openPngFile(InputFile& file, MemoryBudget& budget, Format) {
  return openPng(file, budget);
}

// Only the PNG encoder uses more than one thread: it compresses large images in bands.
std::unique_ptr<RowSink> makePngFileWriter(int, unsigned threads, MemoryBudget& budget) {
  PngCompression compression;
  compression.threads = threads;
  return makePngWriter(budget, compression);
}

// JPEG

constexpr std::string_view kJpegInputExtensions[] = {"jpg", "jpeg", "jpe", "jfif"};
constexpr std::string_view kJpegOutputExtensions[] = {"jpg", "jpeg"};

bool sniffJpeg(std::span<const uint8_t> head) {
  return startsWith(head, "\xFF\xD8\xFF");
}

// BMP stores blue-green-red: libjpeg hands rows over in that order at no cost.
std::unique_ptr<RowSource> openJpegFile(InputFile& file, MemoryBudget& budget, Format output) {
  return openJpeg(file, budget, output == Format::Bmp);
}

std::unique_ptr<RowSink> makeJpegFileWriter(int quality, unsigned, MemoryBudget& budget) {
  return makeJpegWriter(quality, budget);
}

// GIF (read only)

constexpr std::string_view kGifExtensions[] = {"gif"};

bool sniffGif(std::span<const uint8_t> head) {
  return startsWith(head, "GIF87a") || startsWith(head, "GIF89a");
}

std::unique_ptr<RowSource> openGifFile(InputFile& file, MemoryBudget& budget, Format) {
  return openGif(file, budget);
}

// WebP

constexpr std::string_view kWebpExtensions[] = {"webp"};

bool sniffWebp(std::span<const uint8_t> head) {
  return head.size() >= 12 && startsWith(head, "RIFF") &&
         std::memcmp(head.data() + 8, "WEBP", 4) == 0;
}

std::unique_ptr<RowSource> openWebpFile(InputFile& file, MemoryBudget& budget, Format) {
  return openWebp(file, budget);
}

std::unique_ptr<RowSink> makeWebpFileWriter(int quality, unsigned, MemoryBudget& budget) {
  return makeWebpWriter(quality, budget);
}

// TIFF

constexpr std::string_view kTiffExtensions[] = {"tif", "tiff"};

// Classic and BigTIFF, in either byte order.
bool sniffTiff(std::span<const uint8_t> head) {
  return startsWith(head, "II*\0") || startsWith(head, "MM\0*") || startsWith(head, "II+\0") ||
         startsWith(head, "MM\0+");
}

std::unique_ptr<RowSource> openTiffFile(InputFile& file, MemoryBudget& budget, Format) {
  return openTiff(file, budget);
}

std::unique_ptr<RowSink> makeTiffFileWriter(int, unsigned, MemoryBudget& budget) {
  return makeTiffWriter(budget);
}

// AVIF

constexpr std::string_view kAvifExtensions[] = {"avif"};

// Whether the file starts with an ISO base media 'ftyp' box naming one of `brands` as its
// major or a compatible brand.
bool hasBrand(std::span<const uint8_t> head, std::span<const std::string_view> brands) {
  if (head.size() < 16 || std::memcmp(head.data() + 4, "ftyp", 4) != 0) return false;
  const size_t boxSize =
      size_t{head[0]} << 24 | size_t{head[1]} << 16 | size_t{head[2]} << 8 | head[3];
  const size_t end = std::min(boxSize, head.size());
  for (size_t at = 8; at + 4 <= end; at += 4) {
    if (at == 12) continue;  // the minor version
    const std::string_view brand(reinterpret_cast<const char*>(head.data() + at), 4);
    if (std::find(brands.begin(), brands.end(), brand) != brands.end()) return true;
  }
  return false;
}

constexpr std::string_view kAvifBrands[] = {"avif", "avis"};

bool sniffAvif(std::span<const uint8_t> head) {
  return hasBrand(head, kAvifBrands);
}

std::unique_ptr<RowSource> openAvifFile(InputFile& file, MemoryBudget& budget, Format) {
  return openAvif(file, budget);
}

std::unique_ptr<RowSink> makeAvifFileWriter(int quality, unsigned, MemoryBudget& budget) {
  return makeAvifWriter(quality, budget);
}

// HEIF (read only); after AVIF, which uses the same container and may name these brands too

constexpr std::string_view kHeifExtensions[] = {"heic", "heif"};
constexpr std::string_view kHeifBrands[] = {"heic", "heix", "heim", "heis",
                                            "hevc", "hevx", "mif1", "msf1"};

bool sniffHeif(std::span<const uint8_t> head) {
  return hasBrand(head, kHeifBrands);
}

std::unique_ptr<RowSource> openHeifFile(InputFile& file, MemoryBudget& budget, Format) {
  return openHeif(file, budget);
}

// BMP's two-byte signature is the weakest, so it is tried last.
constexpr FormatDescriptor kFormats[] = {
    {Format::Png, "PNG", kPngExtensions, kPngExtensions, 8, sniffPng, openPngFile,
     makePngFileWriter},
    {Format::Jpeg, "JPG", kJpegInputExtensions, kJpegOutputExtensions, 3, sniffJpeg, openJpegFile,
     makeJpegFileWriter},
    {Format::Gif, "GIF", kGifExtensions, {}, 6, sniffGif, openGifFile, nullptr},
    {Format::Webp, "WEBP", kWebpExtensions, kWebpExtensions, 12, sniffWebp, openWebpFile,
     makeWebpFileWriter},
    {Format::Tiff, "TIFF", kTiffExtensions, kTiffExtensions, 4, sniffTiff, openTiffFile,
     makeTiffFileWriter},
    {Format::Avif, "AVIF", kAvifExtensions, kAvifExtensions, 64, sniffAvif, openAvifFile,
     makeAvifFileWriter},
    {Format::Heif, "HEIC", kHeifExtensions, {}, 64, sniffHeif, openHeifFile, nullptr},
    {Format::Bmp, "BMP", kBmpInputExtensions, kBmpOutputExtensions, 2, sniffBmp, openBmpFile,
     makeBmpFileWriter, /*storesGrayAsColour=*/true},
};

}  // namespace

std::span<const FormatDescriptor> formatDescriptors() {
  return kFormats;
}

const FormatDescriptor& descriptorOf(Format format) {
  for (const FormatDescriptor& descriptor : kFormats)
    if (descriptor.format == format) return descriptor;
  return kFormats[0];  // never reached: every format but None has a descriptor
}

}  // namespace pixmorph
