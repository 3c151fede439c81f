// JPEG decoder over libjpeg(-turbo): scanlines in RGB or grey, CMYK and YCCK turned into
// sRGB through their CMYK profile with Little CMS (without one, as Adobe's inverted ink),
// ICC profiles gathered from their APP2 markers, EXIF, XMP and IPTC kept.
#include "formats/jpeg/jpeg_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/checked.h"
#include "base/error.h"
#include "formats/shared/exif.h"
#include "formats/jpeg/jpeg_metadata.h"
#include "base/messages.h"
#include "formats/jpeg/jpeg_codec.h"
#include "base/size_limits.h"

namespace pixmorph {

namespace {

// What libjpeg will allocate for decoding: the whole image's coefficients when it
// has more than one scan (progressive or multi-scan), and a few rows of every
// component for the sampling and colour stages.
uint64_t libjpegDecodingBytes(jpeg_decompress_struct& d) {
  uint64_t bytes = 0;
  if (jpeg_has_multiple_scans(&d)) {
    for (int ci = 0; ci < d.num_components; ++ci) {
      const jpeg_component_info& c = d.comp_info[ci];
      auto roundUp = [](uint64_t v, uint64_t m) { return m ? (v + m - 1) / m * m : v; };
      bytes += roundUp(c.width_in_blocks, c.h_samp_factor) *
               roundUp(c.height_in_blocks, c.v_samp_factor) * sizeof(JBLOCK);
    }
  }
  const uint64_t rows = uint64_t(std::max(d.max_v_samp_factor, 1)) * DCTSIZE * 4;
  return bytes + uint64_t{d.image_width} * uint64_t(std::max(d.num_components, 1)) * rows +
         (1u << 20);
}

// Room libjpeg gets beyond what we count, for its small tables: it only refuses
// when its whole-image buffers pass the limit.
constexpr uint64_t kLibjpegSlack = 32u << 20;

constexpr const char* kTooMuchWorkMessage = "JPG file asks for more work than its size allows";

}  // namespace

JpegDecoder::JpegDecoder(InputFile& file, MemoryBudget& budget) : file_(file) {
  if (!jpegCreateDecompress(&d_, &errors_)) fail();
  state_.created = true;
  state_.blockArrays.install(reinterpret_cast<j_common_ptr>(&d_));
  file.seek(0);
  if (!jpegReadHeader(&d_, &errors_, &state_.source, file.stream())) fail();
  checkImageSize(d_.image_width, d_.image_height, kMaxJpegSide);
  info_.width = d_.image_width;
  info_.height = d_.image_height;
  uint64_t libjpegBytes = libjpegDecodingBytes(d_);
  for (jpeg_saved_marker_ptr m = d_.marker_list; m; m = m->next) libjpegBytes += m->data_length;
  libjpegHold_ = MemoryHold(budget, libjpegBytes);
  d_.mem->max_memory_to_use = static_cast<long>(libjpegBytes + kLibjpegSlack);
  checkWork(file.size());

  for (jpeg_saved_marker_ptr m = d_.marker_list; m; m = m->next) {
    const std::span<const uint8_t> data(m->data, m->data_length);
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0 && info_.exif.empty()) {
      info_.exif.assign(m->data + 6, m->data + m->data_length);
      info_.orientation = exifOrientation(info_.exif);
    }
    if (m->marker == JPEG_APP0 + 1 && info_.xmp.empty()) info_.xmp = xmpOfApp1(data);
    if (m->marker == JPEG_APP0 + 13 && info_.iptc.empty()) info_.iptc = iptcOfApp13(data);
  }
  JOCTET* icc = nullptr;
  unsigned iccLength = 0;
  if (!jpegReadIcc(&d_, &errors_, &icc, &iccLength)) fail();
  if (icc) {
    info_.icc.assign(icc, icc + iccLength);
    std::free(icc);
  }
}

// Refuses, before anything is allocated, an image that would cost more work or hold
// more coefficients than a file of this size can call for, and sets the limit the
// scans to come are counted against.
void JpegDecoder::checkWork(uint64_t fileSize) {
  const uint64_t maxWork = std::max(kJpegWorkFloor, kJpegWorkPerByte * fileSize);
  const uint64_t outputWork = jpegFrameBlocks(d_);
  if (outputWork + jpegScanBlocks(d_) > maxWork) failRead(kTooMuchWorkMessage);
  if (jpeg_has_multiple_scans(&d_) &&
      outputWork * sizeof(JBLOCK) >
          std::max(kJpegCoefficientBytesFloor, kJpegCoefficientBytesPerByte * fileSize))
    failRead(kTooMuchWorkMessage);
  installJpegDecodeWatch(&d_, &state_.watch, kMaxJpegScans, maxWork, outputWork);
}

void JpegDecoder::fail() const {
  if (errors_.prematureEnd) failRead(messages::kTruncated);
  switch (errors_.messageCode) {
    case JERR_NO_SOI: failRead("Not a valid JPG file");
    case JERR_INPUT_EMPTY: failRead(messages::kTruncated);
    case JERR_OUT_OF_MEMORY: failRead(messages::kOutOfMemory);
    case JERR_NO_BACKING_STORE:  // its whole-image buffers would pass the limit we gave it
      failRead(messages::kTooLarge);
    case kJpegTooMuchWork: failRead(kTooMuchWorkMessage);
    case kJpegTooManyScans:
      failRead("Too many scans in JPG file (more than " + std::to_string(kMaxJpegScans) + ")");
    case JERR_BAD_PRECISION:
    case JERR_ARITH_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NO_ARITH_TABLE:
    case JERR_SOF_UNSUPPORTED:  // lossless and hierarchical processes
    case JERR_NOTIMPL: failRead(messages::kUnsupportedOption);
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: failRead(messages::kTooLarge);
    case JERR_EMPTY_IMAGE: failRead(messages::kEmptyImage);
    default: failRead(std::string("Invalid JPG file: ") + errors_.message);
  }
}

void JpegDecoder::startScanlines(bool bgr) {
  switch (d_.jpeg_color_space) {
    case JCS_GRAYSCALE:
      d_.out_color_space = JCS_GRAYSCALE;
      info_.layout = PixelLayout::Gray8;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      d_.out_color_space = JCS_CMYK;
      cmyk_ = true;
      info_.layout = PixelLayout::Rgb8;
      // The pixels leave in sRGB: the CMYK profile stays behind.
      cmykToRgb_ = CmykToRgb::make(info_.icc, d_.saw_Adobe_marker);
      info_.icc.clear();
      break;
    default:
      d_.out_color_space = bgr ? JCS_EXT_BGR : JCS_RGB;
      info_.layout = bgr ? PixelLayout::Bgr8 : PixelLayout::Rgb8;
      break;
  }
  if (!jpegStartDecompress(&d_, &errors_)) fail();
  if (cmyk_) cmykRow_.resize(size_t{d_.output_width} * 4);
}

void JpegDecoder::startRaw() {
  d_.raw_data_out = TRUE;
  d_.do_fancy_upsampling = FALSE;
  if (!jpegStartDecompress(&d_, &errors_)) fail();
}

void JpegDecoder::readRows(uint8_t* dst, size_t stride, uint32_t count) {
  count = std::min(count, info_.height - nextRow_);
  if (!cmyk_) rowPointers_.resize(count);
  for (uint32_t i = 0; i < count;) {
    JDIMENSION got = 0;
    if (cmyk_) {
      JSAMPROW row = cmykRow_.data();
      if (!jpegReadScanlines(&d_, &errors_, &row, 1, &got)) fail();
    } else {
      // As many rows as libjpeg will give in one call.
      for (uint32_t k = i; k < count; ++k) rowPointers_[k] = dst + k * stride;
      if (!jpegReadScanlines(&d_, &errors_, rowPointers_.data() + i, count - i, &got)) fail();
    }
    if (got == 0) failRead(messages::kTruncated);
    if (cmykToRgb_) {
      cmykToRgb_->convert(cmykRow_.data(), dst + i * stride, info_.width);
    } else if (cmyk_) {
      // Adobe writes CMYK inverted: the stored values are 255 - ink, so the
      // colour is value x black / 255.
      uint8_t* out = dst + i * stride;
      const uint8_t* in = cmykRow_.data();
      for (uint32_t x = 0; x < info_.width; ++x, in += 4, out += 3) {
        unsigned k = in[3];
        out[0] = uint8_t(in[0] * k / 255);
        out[1] = uint8_t(in[1] * k / 255);
        out[2] = uint8_t(in[2] * k / 255);
      }
    }
    i += got;
  }
  nextRow_ += count;
  finishIfComplete();
}

// What follows the last scan of an arithmetic-coded image is read too: its decoder
// finishes on zeros without a word, so a file whose end was overwritten with zeros
// is told only by the data it leaves unread.
void JpegDecoder::finishIfComplete() {
  if (!d_.arith_code || d_.output_scanline < d_.output_height || finished_) return;
  finished_ = true;
  if (!jpegFinishDecompress(&d_, &errors_)) fail();
}

JDIMENSION JpegDecoder::readRaw(JSAMPIMAGE planes, JDIMENSION maxRows) {
  JDIMENSION got = 0;
  if (!jpegReadRawData(&d_, &errors_, planes, maxRows, &got)) fail();
  if (got == 0) failRead(messages::kTruncated);
  finishIfComplete();
  return got;
}

namespace {

class JpegSource final : public RowSource {
 public:
  JpegSource(InputFile& file, MemoryBudget& budget, bool bgr) : decoder_(file, budget) {
    decoder_.startScanlines(bgr);
  }
  const ImageInfo& info() const override { return decoder_.info(); }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    decoder_.readRows(dst, stride, count);
  }

 private:
  JpegDecoder decoder_;
};

}  // namespace

std::unique_ptr<RowSource> openJpeg(InputFile& file, MemoryBudget& budget, bool bgr) {
  return std::make_unique<JpegSource>(file, budget, bgr);
}

}  // namespace pixmorph
