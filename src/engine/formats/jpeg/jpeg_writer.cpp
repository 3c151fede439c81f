// JPEG encoder over libjpeg(-turbo): grey stays grey, everything else is RGB with
// alpha flattened onto white. Chroma is halved both ways below quality 90 and kept
// whole from 90. Huffman tables are optimised up to 16 megapixels; above that the
// standard tables let the rows stream without libjpeg holding the coefficients. EXIF and
// XMP go into APP1 segments, the ICC profile into APP2, IPTC into APP13.
#include "formats/jpeg/jpeg_writer.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "formats/jpeg/jpeg_codec.h"
#include "formats/jpeg/jpeg_metadata.h"

namespace pixmorph {

JpegEncoder::JpegEncoder(int quality, MemoryBudget& budget)
    : quality_(quality < 1     ? 1
               : quality > 100 ? 100
                               : quality),
      budget_(budget) {
  std::memset(&c_, 0, sizeof c_);
}

JpegEncoder::~JpegEncoder() {
  if (created_) jpeg_destroy_compress(&c_);
}

void JpegEncoder::fail() const {
  if (errors_.messageCode == JERR_IMAGE_TOO_BIG) failWrite("Image too large for JPG");
  failWrite(std::string("Cannot write JPG file: ") + errors_.message);
}

void JpegEncoder::setup(const ImageInfo& image, FILE* out, J_COLOR_SPACE input) {
  const bool gray = input == JCS_GRAYSCALE;
  if (!jpegCreateCompress(&c_, &errors_)) fail();
  created_ = true;
  blockArrays_.install(reinterpret_cast<j_common_ptr>(&c_));
  c_.image_width = image.width;
  c_.image_height = image.height;
  c_.input_components = gray ? 1 : 3;
  c_.in_color_space = input;
  if (!jpegSetDefaults(&c_, &errors_, out, quality_)) fail();
  if (!gray) {
    const int factor = quality_ < 90 ? 2 : 1;
    c_.comp_info[0].h_samp_factor = factor;
    c_.comp_info[0].v_samp_factor = factor;
  }
  c_.optimize_coding = FALSE;
  if (uint64_t{image.width} * image.height <= kOptimizedHuffmanPixels) {
    // The second pass needs every coefficient of the image: 64 two-byte values a
    // block, blocks of 8x8 samples of every component at its sampling.
    const int maxH = c_.comp_info[0].h_samp_factor, maxV = c_.comp_info[0].v_samp_factor;
    const uint64_t mcuWidth = 8u * maxH, mcuHeight = 8u * maxV;
    const uint64_t mcus =
        (image.width + mcuWidth - 1) / mcuWidth * ((image.height + mcuHeight - 1) / mcuHeight);
    uint64_t blocksPerMcu = 0;
    for (int ci = 0; ci < c_.num_components; ++ci)
      blocksPerMcu += uint64_t(c_.comp_info[ci].h_samp_factor) * c_.comp_info[ci].v_samp_factor;
    const uint64_t bytes = mcus * blocksPerMcu * sizeof(JBLOCK);
    if (budget_.tryTake(bytes)) {
      coefficientHold_ = MemoryHold::adopt(budget_, bytes);
      c_.optimize_coding = TRUE;
      c_.mem->max_memory_to_use = static_cast<long>(bytes + (64u << 20));
    }
  }
  // An EXIF block must come first after the start of the image.
  if (!image.exif.empty()) c_.write_JFIF_header = FALSE;
}

void JpegEncoder::start(const ImageInfo& image, bool rawData) {
  if (!jpegStartCompress(&c_, &errors_, rawData)) fail();
  huffmanTally_.install(&c_);
  // A segment holds at most 65533 bytes; metadata larger than that is left out.
  auto writeSegment = [&](int marker, std::string_view head, std::span<const uint8_t> body) {
    if (body.empty() || head.size() + body.size() > 65533) return;
    std::vector<uint8_t> data(head.begin(), head.end());
    data.insert(data.end(), body.begin(), body.end());
    if (!jpegWriteMarker(&c_, &errors_, marker, data.data(), static_cast<unsigned>(data.size())))
      fail();
  };
  writeSegment(JPEG_APP0 + 1, {"Exif\0\0", 6}, image.exif);
  writeSegment(JPEG_APP0 + 1, kJpegXmpHeader, image.xmp);
  // APP2 markers carry a profile in at most 255 numbered pieces; a larger one
  // cannot be written so that readers accept it, and is left out.
  if (!image.icc.empty() && image.icc.size() <= kMaxJpegIccBytes &&
      !jpegWriteIcc(&c_, &errors_, image.icc.data(), static_cast<unsigned>(image.icc.size())))
    fail();
  if (!image.iptc.empty()) writeSegment(JPEG_APP0 + 13, {}, app13Of(image.iptc));
}

void JpegEncoder::writeScanlines(const uint8_t* rows, size_t stride, uint32_t count) {
  rowPointers_.resize(count);
  for (uint32_t i = 0; i < count; ++i) rowPointers_[i] = const_cast<uint8_t*>(rows + i * stride);
  if (!jpegWriteScanlines(&c_, &errors_, rowPointers_.data(), count)) fail();
}

void JpegEncoder::writeRaw(JSAMPIMAGE planes, JDIMENSION rows) {
  if (!jpegWriteRawData(&c_, &errors_, planes, rows)) fail();
}

void JpegEncoder::finish() {
  if (!jpegFinishCompress(&c_, &errors_)) fail();
}

namespace {

class JpegWriter final : public RowSink {
 public:
  JpegWriter(int quality, MemoryBudget& budget) : encoder_(quality, budget) {}

  PixelLayout targetLayout(const ImageInfo& source) const override {
    if (isGray(source.layout)) return PixelLayout::Gray8;
    if (source.layout == PixelLayout::Palette8 && source.paletteIsGray()) return PixelLayout::Gray8;
    if (source.layout == PixelLayout::Bgr8) return PixelLayout::Bgr8;  // libjpeg reads it as it is
    return PixelLayout::Rgb8;
  }
  void begin(const ImageInfo& image, FILE* out) override {
    const J_COLOR_SPACE input = image.layout == PixelLayout::Gray8  ? JCS_GRAYSCALE
                                : image.layout == PixelLayout::Bgr8 ? JCS_EXT_BGR
                                                                    : JCS_RGB;
    encoder_.setup(image, out, input);
    encoder_.start(image, false);
  }
  void writeRows(const uint8_t* rows, size_t stride, uint32_t count) override {
    encoder_.writeScanlines(rows, stride, count);
  }
  void finish() override { encoder_.finish(); }

 private:
  JpegEncoder encoder_;
};

}  // namespace

std::unique_ptr<RowSink> makeJpegWriter(int quality, MemoryBudget& budget) {
  return std::make_unique<JpegWriter>(quality, budget);
}

}  // namespace pixmorph
