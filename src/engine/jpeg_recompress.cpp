#include "jpeg_recompress.h"

#include <algorithm>
#include <vector>

#include "atomic_output.h"
#include "icc_profile.h"
#include "jpeg_reader.h"
#include "jpeg_writer.h"

namespace pixmorph {
namespace {

// How the input's chroma relates to its luma.
enum class Sampling { Other, S420, S422, S444 };

Sampling samplingOf(const jpeg_decompress_struct& d) {
  const jpeg_component_info* c = d.comp_info;
  if (c[1].h_samp_factor != 1 || c[1].v_samp_factor != 1 || c[2].h_samp_factor != 1 ||
      c[2].v_samp_factor != 1)
    return Sampling::Other;
  if (c[0].h_samp_factor == 2 && c[0].v_samp_factor == 2) return Sampling::S420;
  if (c[0].h_samp_factor == 2 && c[0].v_samp_factor == 1) return Sampling::S422;
  if (c[0].h_samp_factor == 1 && c[0].v_samp_factor == 1) return Sampling::S444;
  return Sampling::Other;
}

// A plane of `height` rows, each `width` samples, and its row pointers.
struct Plane {
  Plane(size_t width, size_t height) : width(width), samples(width * height), rows(height) {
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
  const size_t lastColumn = validColumns - 1, lastRow = validRows - 1;
  for (size_t y = 0; y < outRows; ++y) {
    const uint8_t* a = in.rows[std::min(2 * y, lastRow)];
    const uint8_t* b = in.rows[std::min(2 * y + 1, lastRow)];
    uint8_t* o = out.rows[y];
    if (halveWidth) {
      for (size_t x = 0; x < out.width; ++x) {
        const size_t x0 = std::min(2 * x, lastColumn), x1 = std::min(2 * x + 1, lastColumn);
        o[x] = uint8_t((a[x0] + a[x1] + b[x0] + b[x1] + 1 + (x & 1)) >> 2);
      }
    } else {
      for (size_t x = 0; x < out.width; ++x) {
        const size_t xs = std::min(x, lastColumn);
        o[x] = uint8_t((a[xs] + b[xs] + (x & 1)) >> 1);
      }
    }
  }
}

}  // namespace

bool recompressJpeg(InputFile& file, const std::string& outputPath, int quality,
                    Placement placement, MemoryBudget& budget) {
  JpegDecoder decoder(file, budget);
  jpeg_decompress_struct& d = decoder.cinfo();
  const ImageInfo& info = decoder.info();
  JpegEncoder encoder(quality, budget);
  const bool want420 = encoder.quality() < 90;
  if (d.jpeg_color_space != JCS_YCbCr || d.num_components != 3 || info.orientation != 1)
    return false;
  const Sampling sampling = samplingOf(d);
  // Chroma can be handed over as it is, or halved; widening it is left to the
  // ordinary path, whose upsampling is smoother.
  const bool direct = want420 ? sampling == Sampling::S420 : sampling == Sampling::S444;
  const bool halve = want420 && (sampling == Sampling::S422 || sampling == Sampling::S444);
  if (!direct && !halve) return false;

  decoder.startRaw();
  ImageInfo image = info;
  if (!profileFits(image.icc, false)) image.icc.clear();
  AtomicOutput out(outputPath, placement);
  encoder.setup(image, out.stream(), JCS_YCbCr);
  encoder.start(image, true);
  jpeg_compress_struct& c = encoder.cinfo();

  auto widthOf = [](const jpeg_component_info& comp) {
    return size_t{comp.width_in_blocks} * DCTSIZE;
  };
  const size_t outRows = size_t(c.max_v_samp_factor) * DCTSIZE;  // luma rows per output pass
  const size_t inRows = size_t(d.max_v_samp_factor) * DCTSIZE;   // luma rows per input pass
  Plane luma(std::max(widthOf(d.comp_info[0]), widthOf(c.comp_info[0])), outRows);
  std::vector<Plane> inChroma, outChroma;
  for (int ci = 1; ci < 3; ++ci) {
    if (direct) {
      inChroma.emplace_back(std::max(widthOf(d.comp_info[ci]), widthOf(c.comp_info[ci])),
                            inRows / d.comp_info[0].v_samp_factor);
    } else {
      inChroma.emplace_back(widthOf(d.comp_info[ci]),
                            outRows);  // two input passes of full-height chroma
      outChroma.emplace_back(widthOf(c.comp_info[ci]),
                             size_t(c.comp_info[ci].v_samp_factor) * DCTSIZE);
    }
  }
  // Columns of the input chroma that hold real samples.
  const size_t chromaColumns = sampling == Sampling::S444 ? d.image_width : (d.image_width + 1) / 2;

  while (d.output_scanline < d.output_height) {
    if (direct) {
      JSAMPARRAY planes[3] = {luma.rows.data(), inChroma[0].rows.data(), inChroma[1].rows.data()};
      decoder.readRaw(planes, static_cast<JDIMENSION>(inRows));
      encoder.writeRaw(planes, static_cast<JDIMENSION>(outRows));
      continue;
    }
    // Two input passes of 8 rows make one output pass of 16.
    const size_t firstRow = d.output_scanline;
    size_t filled = 0;
    while (filled < outRows && d.output_scanline < d.output_height) {
      JSAMPARRAY planes[3] = {luma.rows.data() + filled, inChroma[0].rows.data() + filled,
                              inChroma[1].rows.data() + filled};
      decoder.readRaw(planes, static_cast<JDIMENSION>(inRows));
      filled += inRows;
    }
    const size_t validRows = std::min<size_t>(outRows, d.image_height - firstRow);
    for (size_t i = 0; i < 2; ++i)
      downsampleChroma(inChroma[i], outChroma[i], sampling == Sampling::S444, chromaColumns,
                       validRows);
    JSAMPARRAY planes[3] = {luma.rows.data(), outChroma[0].rows.data(), outChroma[1].rows.data()};
    encoder.writeRaw(planes, static_cast<JDIMENSION>(outRows));
  }
  encoder.finish();
  out.commit();
  return true;
}

}  // namespace pixmorph
