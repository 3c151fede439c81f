/*
 * Turns held Y, Cb and Cr planes into RGB or BGR rows that match libjpeg's fancy upsampling and
 * colour conversion, and fills and copies those planes one iMCU row at a time. HeldPlanes owns one
 * LargeBuffer per component, sized from the shape and the decoder's iMCU row count, together with
 * a budget hold. decodePass writes into the planes pass after pass, and copyPass and colourRows
 * read them back. HeldPlanesSource reads rows in order and calls awaitRows for the rows it needs
 * before reading them, so decoding can run ahead of reading.
 */
#include "formats/jpeg/held_planes.h"

#include <algorithm>
#include <cstring>

namespace pixmorph {
namespace {

// libjpeg's YCbCr to RGB tables (16 fraction bits), so that colours come out identical.
struct ColourTables {
  // Red and blue offsets are rounded here to whole values: for i = 255, x = 127 and crR is 178, so
  // luma 100 gives red 278, which is clamped to 255. The green terms keep 16 fraction bits and
  // only cbG carries the half, so their sum is rounded once when colourRows shifts it.
  ColourTables() {
    constexpr int kScaleBits = 16;
    constexpr long kHalf = 1L << (kScaleBits - 1);
    auto fix = [](double x) { return static_cast<long>(x * (1L << kScaleBits) + 0.5); };
    for (int i = 0; i < 256; ++i) {
      const long x = i - 128;
      crR[i] = static_cast<int>((fix(1.40200) * x + kHalf) >> kScaleBits);
      cbB[i] = static_cast<int>((fix(1.77200) * x + kHalf) >> kScaleBits);
      crG[i] = -fix(0.71414) * x;
      cbG[i] = -fix(0.34414) * x + kHalf;
    }
  }
  std::array<int, 256> crR{}, cbB{};
  std::array<long, 256> crG{}, cbG{};
};

// As a function-local static, the tables are built on first use, and C++ makes that construction
// happen once even across threads.
const ColourTables& colourTables() {
  static const ColourTables tables;
  return tables;
}

uint8_t clampSample(int v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// One chroma row widened 2:1 as libjpeg does it: a triangle filter (3/4 nearer, 1/4
// further sample) with alternating rounding, or plain repetition for rows of at most
// two samples.
void widenRow(const uint8_t* in, size_t samples, uint8_t* out) {
  if (samples <= 2) {
    for (size_t x = 0; x < samples; ++x) out[2 * x] = out[2 * x + 1] = in[x];
    return;
  }
  out[0] = in[0];
  // With in = {10, 20, 30}, out is 10, 13, 17, 23, 27, 30: even outputs round with +1 and odd ones
  // with +2.
  out[1] = uint8_t((in[0] * 3 + in[1] + 2) >> 2);
  for (size_t x = 1; x + 1 < samples; ++x) {
    const int near = in[x] * 3;
    out[2 * x] = uint8_t((near + in[x - 1] + 1) >> 2);
    out[2 * x + 1] = uint8_t((near + in[x + 1] + 2) >> 2);
  }
  const size_t last = samples - 1;
  out[2 * last] = uint8_t((in[last] * 3 + in[last - 1] + 1) >> 2);
  out[2 * last + 1] = in[last];
}

// One chroma row widened 2:1 both ways from its nearer and further input rows (the
// row above for an even output row, the row below for an odd one), as libjpeg does.
void widenRowBothWays(const uint8_t* nearer, const uint8_t* further, size_t samples, uint8_t* out) {
  if (samples <= 2) {  // libjpeg repeats samples and rows here
    for (size_t x = 0; x < samples; ++x) out[2 * x] = out[2 * x + 1] = nearer[x];
    return;
  }
  // Each sum weighs the nearer row by 3 and the further row by 1, a total of 4. The horizontal 3:1
  // step raises the total to 16, hence the shift by 4 with +8 for even and +7 for odd outputs.
  // Edge columns take their own sum four times: nearer 40 over further 80 gives 200, and out[0] =
  // (800 + 8) >> 4 = 50.
  int thisSum = nearer[0] * 3 + further[0];
  int nextSum = nearer[1] * 3 + further[1];
  out[0] = uint8_t((thisSum * 4 + 8) >> 4);
  out[1] = uint8_t((thisSum * 3 + nextSum + 7) >> 4);
  int lastSum = thisSum;
  thisSum = nextSum;
  for (size_t x = 1; x + 1 < samples; ++x) {
    nextSum = nearer[x + 1] * 3 + further[x + 1];
    out[2 * x] = uint8_t((thisSum * 3 + lastSum + 8) >> 4);
    out[2 * x + 1] = uint8_t((thisSum * 3 + nextSum + 7) >> 4);
    lastSum = thisSum;
    thisSum = nextSum;
  }
  const size_t last = samples - 1;
  out[2 * last] = uint8_t((thisSum * 3 + lastSum + 8) >> 4);
  out[2 * last + 1] = uint8_t((thisSum * 4 + 7) >> 4);
}

class HeldPlanesSource final : public RowSource {
 public:
  HeldPlanesSource(const HeldPlanes& planes, ImageInfo info, bool bgr,
                   std::function<void(uint32_t)> awaitRows)
      : planes_(planes), info_(std::move(info)), bgr_(bgr), awaitRows_(std::move(awaitRows)) {
    info_.layout = bgr ? PixelLayout::Bgr8 : PixelLayout::Rgb8;
  }
  const ImageInfo& info() const override { return info_; }
  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    // Reading past the last row is cut off here. awaitRows gets the new end row before any plane
    // row is read, so rows still being decoded are not read early.
    count = std::min(count, info_.height - nextRow_);
    awaitRows_(nextRow_ + count);
    planes_.colourRows(nextRow_, count, dst, stride, bgr_);
    nextRow_ += count;
  }

 private:
  const HeldPlanes& planes_;
  ImageInfo info_;
  bool bgr_;
  std::function<void(uint32_t)> awaitRows_;
  uint32_t nextRow_ = 0;
};

}  // namespace

// Example: 64 iMCU rows, with Y at 1024 columns by 16 rows and Cb and Cr at 512 by 8, take
// 1,048,576 + 2 × 262,144 = 1,572,864 bytes.
uint64_t HeldPlanes::bytesFor(const YccShape& shape, const jpeg_decompress_struct& d) {
  uint64_t bytes = 0;
  for (int c = 0; c < 3; ++c)
    bytes += uint64_t{shape.columns[c]} * shape.passRows[c] * d.total_iMCU_rows;
  return bytes;
}

HeldPlanes::HeldPlanes(const jpeg_decompress_struct& decoder, const YccShape& shape,
                       MemoryHold hold)
    : shape_(shape), passes_(decoder.total_iMCU_rows), hold_(std::move(hold)) {
  for (int c = 0; c < 3; ++c)  // every row is decoded into before it is read
    planes_[c] = LargeBuffer(shape.columns[c] * shape.passRows[c] * passes_);
}

void HeldPlanes::decodePass(JpegDecoder& decoder, size_t pass) {
  std::array<std::array<JSAMPROW, 2 * DCTSIZE>, 3> rows;  // rows of one pass, at most 16
  JSAMPARRAY planes[3];
  for (int c = 0; c < 3; ++c) {
    // Row r of component c in pass p is plane row p × passRows[c] + r, so the passes lie end to
    // end in each plane.
    for (size_t r = 0; r < shape_.passRows[c]; ++r)
      rows[c][r] = planes_[c].data() + (pass * shape_.passRows[c] + r) * shape_.columns[c];
    planes[c] = rows[c].data();
  }
  decoder.readRaw(planes, static_cast<JDIMENSION>(shape_.passRows[0]));
}

void HeldPlanes::copyPass(size_t pass, JSAMPIMAGE planes) const {
  for (int c = 0; c < 3; ++c)
    for (size_t r = 0; r < shape_.passRows[c]; ++r)
      std::memcpy(planes[c][r], row(c, pass * shape_.passRows[c] + r), shape_.columns[c]);
}

void HeldPlanes::colourRows(uint32_t firstRow, uint32_t count, uint8_t* dst, size_t stride,
                            bool bgr) const {
  const ColourTables& t = colourTables();
  const uint32_t width = shape_.width;
  const size_t chromaSamples = (size_t{width} + 1) / 2;  // real samples of a halved chroma row
  const size_t chromaRows = (size_t{shape_.height} + 1) / 2;
  // Widening writes 2 × chromaSamples bytes, which is one more than the width when the width is
  // odd: width 5 widens 3 samples to 6.
  std::vector<uint8_t> wideCb(2 * chromaSamples + 2), wideCr(2 * chromaSamples + 2);
  const int r = bgr ? 2 : 0, b = bgr ? 0 : 2;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t y = size_t{firstRow} + i;
    const uint8_t* luma = row(0, y);
    const uint8_t* cb = nullptr;
    const uint8_t* cr = nullptr;
    switch (shape_.sampling) {
      case ChromaSampling::S444:
        cb = row(1, y);
        cr = row(2, y);
        break;
      case ChromaSampling::S422:
        widenRow(row(1, y), chromaSamples, wideCb.data());
        widenRow(row(2, y), chromaSamples, wideCr.data());
        cb = wideCb.data();
        cr = wideCr.data();
        break;
      default: {  // 4:2:0: the image's first and last chroma rows stand in beyond its edges
        // Height 5 gives 3 chroma rows. y = 0 uses rows 0 and 0, y = 3 uses rows 1 and 2, and y =
        // 4 uses rows 2 and 1.
        const size_t nearer = y / 2;
        const size_t further =
            (y & 1) ? std::min(nearer + 1, chromaRows - 1) : (nearer == 0 ? 0 : nearer - 1);
        widenRowBothWays(row(1, nearer), row(1, further), chromaSamples, wideCb.data());
        widenRowBothWays(row(2, nearer), row(2, further), chromaSamples, wideCr.data());
        cb = wideCb.data();
        cr = wideCr.data();
        break;
      }
    }
    uint8_t* out = dst + i * stride;
    for (uint32_t x = 0; x < width; ++x, out += 3) {
      const int yv = luma[x];
      const uint8_t cbv = cb[x], crv = cr[x];
      out[r] = clampSample(yv + t.crR[crv]);
      // Both fixed-point green terms are added before a single shift by 16, as libjpeg does.
      out[1] = clampSample(yv + static_cast<int>((t.cbG[cbv] + t.crG[crv]) >> 16));
      out[b] = clampSample(yv + t.cbB[cbv]);
    }
  }
}

std::unique_ptr<RowSource> makeHeldPlanesSource(const HeldPlanes& planes, ImageInfo info, bool bgr,
                                                std::function<void(uint32_t endRow)> awaitRows) {
  return std::make_unique<HeldPlanesSource>(planes, std::move(info), bgr, std::move(awaitRows));
}

}  // namespace pixmorph
