/*
 * Re-encodes a YCbCr JPEG straight from its decoded planes. recompressJpeg reads the header
 * through JpegDecoder, describes the planes with YccShape::of and asks planesServe whether the
 * sampling fits the quality. If it does, recompressJpeg switches the decoder to raw mode and gives
 * encodeFromPlanes a callback that reads one iMCU row per call. encodeFromPlanes either hands each
 * iMCU row to the encoder unchanged, or gathers two input rows, halves their chroma with
 * downsampleChroma and writes one output iMCU row. planesServe and JpegEncoder each decide the
 * sampling, with the same clamp and threshold, so the two must stay in step.
 */
#include "formats/jpeg/jpeg_recompress.h"

#include <algorithm>
#include <vector>

#include "output/atomic_output.h"
#include "formats/shared/icc_profile.h"
#include "pipeline/metadata_policy.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/jpeg/jpeg_writer.h"

namespace pixmorph {
namespace {

ChromaSampling samplingOf(const jpeg_decompress_struct& d) {
  const jpeg_component_info* c = d.comp_info;
  // Only the first three components are read, so the caller must already know there are three.
  // Chroma that is itself subsampled gives Other.
  if (c[1].h_samp_factor != 1 || c[1].v_samp_factor != 1 || c[2].h_samp_factor != 1 ||
      c[2].v_samp_factor != 1)
    return ChromaSampling::Other;
  if (c[0].h_samp_factor == 2 && c[0].v_samp_factor == 2) return ChromaSampling::S420;
  if (c[0].h_samp_factor == 2 && c[0].v_samp_factor == 1) return ChromaSampling::S422;
  if (c[0].h_samp_factor == 1 && c[0].v_samp_factor == 1) return ChromaSampling::S444;
  return ChromaSampling::Other;
}

size_t widthOf(const jpeg_component_info& comp) {
  // Counts whole blocks, so the row takes in padding: a component of 13 blocks gives 104 columns
  // even when the image is 100 samples wide.
  return size_t{comp.width_in_blocks} * DCTSIZE;
}

// A plane of `height` rows, each `width` samples, and its row pointers.
struct Plane {
  Plane(size_t width, size_t height) : width(width), samples(width * height), rows(height) {
    // The row pointers point into samples, so samples must never be resized once the Plane is
    // built.
    for (size_t y = 0; y < height; ++y) rows[y] = samples.data() + width * y;
  }
  size_t width;
  std::vector<uint8_t> samples;
  std::vector<JSAMPROW> rows;
};

// Halves a chroma plane vertically (4:2:2 input) or both ways (4:4:4 input), with
// the rounding biases libjpeg uses, repeating the last real column and row where
// the output's padding reaches past them.
void downsampleChroma(const Plane& in, Plane& out, bool halveWidth, size_t validColumns,
                      size_t validRows) {
  const size_t outRows = out.rows.size();
  // validColumns and validRows must be at least 1. Reads of padding past them are clamped to
  // these.
  const size_t lastColumn = validColumns - 1, lastRow = validRows - 1;
  for (size_t y = 0; y < outRows; ++y) {
    const uint8_t* a = in.rows[std::min(2 * y, lastRow)];
    const uint8_t* b = in.rows[std::min(2 * y + 1, lastRow)];
    uint8_t* o = out.rows[y];
    // Columns whose samples all lie inside the real ones need no clamping, so the
    // compiler can vectorise them; the padding after them repeats the last column.
    size_t x = 0;
    if (halveWidth) {
      // Output column x reads input columns 2x and 2x+1. Both are real while x < validColumns/2:
      // with 5 real columns, columns 0 and 1 go here, and column 2 reads column 4 twice below.
      for (const size_t inside = std::min(out.width, validColumns / 2); x < inside; ++x)
        o[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 1 + (x & 1)) >> 2);
      for (; x < out.width; ++x) {
        const size_t x0 = std::min(2 * x, lastColumn), x1 = std::min(2 * x + 1, lastColumn);
        o[x] = uint8_t((a[x0] + a[x1] + b[x0] + b[x1] + 1 + (x & 1)) >> 2);
      }
    } else {
      for (const size_t inside = std::min(out.width, validColumns); x < inside; ++x)
        o[x] = uint8_t((a[x] + b[x] + (x & 1)) >> 1);
      for (; x < out.width; ++x) o[x] = uint8_t((a[lastColumn] + b[lastColumn] + (x & 1)) >> 1);
    }
  }
}

}  // namespace

YccShape YccShape::of(const jpeg_decompress_struct& d) {
  YccShape shape;
  // Grey, CMYK and anything else keep sampling Other and zero sizes, which planesServe refuses.
  if (d.jpeg_color_space != JCS_YCbCr || d.num_components != 3) return shape;
  shape.sampling = samplingOf(d);
  shape.width = d.image_width;
  shape.height = d.image_height;
  for (int ci = 0; ci < 3; ++ci) {
    shape.columns[ci] = widthOf(d.comp_info[ci]);
    // 16 rows for luma at 4:2:0, and 8 for chroma or for luma at other samplings.
    shape.passRows[ci] = size_t(d.comp_info[ci].v_samp_factor) * DCTSIZE;
  }
  return shape;
}

bool planesServe(ChromaSampling sampling, int quality) {
  const bool want420 = std::clamp(quality, 1, 100) < 90;
  const bool direct = want420 ? sampling == ChromaSampling::S420 : sampling == ChromaSampling::S444;
  // From quality 90 the output is 4:4:4, which only 4:4:4 input serves. Below 90, 4:2:2 and 4:4:4
  // input are halved to 4:2:0.
  const bool halve =
      want420 && (sampling == ChromaSampling::S422 || sampling == ChromaSampling::S444);
  return direct || halve;
}

void encodeFromPlanes(const YccShape& shape, const ImageInfo& info, int quality,
                      const std::string& outputPath, Placement placement, MemoryBudget& budget,
                      const ReadPlanes& read) {
  JpegEncoder encoder(quality, budget);
  const bool want420 = encoder.quality() < 90;
  const ChromaSampling sampling = shape.sampling;
  const bool direct = want420 ? sampling == ChromaSampling::S420 : sampling == ChromaSampling::S444;

  ImageInfo image = info;
  if (!profileFits(image.icc, false)) image.icc.clear();
  settleMetadata(image, MetadataPolicy::Keep);
  AtomicOutput out(outputPath, placement);
  encoder.setup(image, out.stream(), JCS_YCbCr);
  encoder.start(image, true);
  jpeg_compress_struct& c = encoder.cinfo();

  const size_t outRows = size_t(c.max_v_samp_factor) * DCTSIZE;  // luma rows per output pass
  const size_t inRows = shape.passRows[0];                       // luma rows per input pass
  // The wider of the decoder's and the encoder's padded widths, so neither side runs past a row.
  Plane luma(std::max(shape.columns[0], widthOf(c.comp_info[0])), outRows);
  std::vector<Plane> inChroma, outChroma;
  for (int ci = 1; ci < 3; ++ci) {
    if (direct) {
      inChroma.emplace_back(std::max(shape.columns[ci], widthOf(c.comp_info[ci])),
                            shape.passRows[ci]);
    } else {
      // Input that is not direct comes 8 luma rows per pass, so two passes fill one 16-row output
      // pass. Its chroma keeps full vertical resolution here.
      inChroma.emplace_back(shape.columns[ci], outRows);  // two input passes of full-height chroma
      outChroma.emplace_back(widthOf(c.comp_info[ci]),
                             size_t(c.comp_info[ci].v_samp_factor) * DCTSIZE);
    }
  }
  // Columns of the input chroma that hold real samples.
  const size_t chromaColumns =
      sampling == ChromaSampling::S444 ? shape.width : (shape.width + 1) / 2;

  size_t scanline = 0;  // luma rows read so far
  while (scanline < shape.height) {
    if (direct) {
      JSAMPARRAY planes[3] = {luma.rows.data(), inChroma[0].rows.data(), inChroma[1].rows.data()};
      read(planes);
      scanline += inRows;
      encoder.writeRaw(planes, static_cast<JDIMENSION>(outRows));
      continue;
    }
    // Two input passes of 8 rows make one output pass of 16.
    const size_t firstRow = scanline;
    size_t filled = 0;
    // When the image ends, the last output pass may get only one input pass.
    while (filled < outRows && scanline < shape.height) {
      JSAMPARRAY planes[3] = {luma.rows.data() + filled, inChroma[0].rows.data() + filled,
                              inChroma[1].rows.data() + filled};
      read(planes);
      scanline += inRows;
      filled += inRows;
    }
    // With height 20, the second pass starts at row 16 and reads 8 rows, so validRows is 4. Chroma
    // rows 4 to 7, which are decoder padding, are then replaced by row 3.
    const size_t validRows = std::min<size_t>(outRows, shape.height - firstRow);
    for (size_t i = 0; i < 2; ++i)
      downsampleChroma(inChroma[i], outChroma[i], sampling == ChromaSampling::S444, chromaColumns,
                       validRows);
    JSAMPARRAY planes[3] = {luma.rows.data(), outChroma[0].rows.data(), outChroma[1].rows.data()};
    encoder.writeRaw(planes, static_cast<JDIMENSION>(outRows));
  }
  encoder.finish();
  out.commit();
}

bool recompressJpeg(InputFile& file, const std::string& outputPath, int quality,
                    Placement placement, MemoryBudget& budget) {
  JpegDecoder decoder(file, budget);
  jpeg_decompress_struct& d = decoder.cinfo();
  const YccShape shape = YccShape::of(d);
  // Returns before startRaw and before any output is opened. Raw planes cannot be turned, and
  // samplings that are not served go through RGB instead.
  if (decoder.info().orientation != 1 || !planesServe(shape.sampling, quality)) return false;

  decoder.startRaw();
  const auto inRows = static_cast<JDIMENSION>(shape.passRows[0]);
  // Each call reads one iMCU row of passRows[0] luma rows.
  encodeFromPlanes(shape, decoder.info(), quality, outputPath, placement, budget,
                   [&](JSAMPIMAGE planes) { decoder.readRaw(planes, inRows); });
  return true;
}

}  // namespace pixmorph
