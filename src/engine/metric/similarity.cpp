/*
 * Scores a decoded output against its reference. After checking that the sizes match, it holds in
 * the budget the metric's state plus one band of read and converted rows per source. It then reads
 * bands of up to 16 rows from both sources in step and converts them to 8-bit RGB, or to RGBA when
 * either image shows alpha. Each pair of bands goes to the metric before the score is asked for.
 */
#include "metric/similarity.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "metric/ssimulacra2.h"
#include "pipeline/pixel_convert.h"

namespace pixmorph {
namespace {

// A palette counts as showing alpha only when its entries carry alpha.
bool showsAlpha(const ImageInfo& info) {
  return hasAlpha(info.layout) || (info.layout == PixelLayout::Palette8 && info.paletteHasAlpha());
}

// One source's rows, a band at a time, in the layout the metric takes.
class Band {
 public:
  Band(RowSource& source, PixelLayout layout, uint32_t rows)
      : source_(source),
        converter_(source.info(), layout),
        rowBytes_(source.info().rowBytes()),
        outBytes_(size_t{source.info().width} * bytesPerPixel(layout)),
        read_(rowBytes_ * rows),
        converted_(converter_.identity() ? 0 : outBytes_ * rows) {}

  // Counts the converted buffer even when the layouts already match, so the hold covers either
  // case.
  static uint64_t bytesFor(const ImageInfo& info, PixelLayout layout, uint32_t rows) {
    return uint64_t{rows} * (info.rowBytes() + uint64_t{info.width} * bytesPerPixel(layout));
  }

  // The returned rows stay valid only until the next call, which reuses the same buffers.
  const uint8_t* next(uint32_t count) {
    source_.readRows(read_.data(), rowBytes_, count);
    if (converter_.identity()) return read_.data();
    for (uint32_t i = 0; i < count; ++i)
      converter_.convert(read_.data() + i * rowBytes_, converted_.data() + i * outBytes_,
                         source_.info().width);
    return converted_.data();
  }
  size_t stride() const { return outBytes_; }

 private:
  RowSource& source_;
  RowConverter converter_;
  size_t rowBytes_;
  size_t outBytes_;
  std::vector<uint8_t> read_;
  std::vector<uint8_t> converted_;
};

}  // namespace

double similarity(RowSource& reference, RowSource& distorted, MemoryBudget& budget) {
  const ImageInfo& ref = reference.info();
  const ImageInfo& dist = distorted.info();
  if (ref.width != dist.width || ref.height != dist.height)
    failWrite("The output does not decode to the size it was written at");
  const bool alpha = showsAlpha(ref) || showsAlpha(dist);
  const PixelLayout layout = alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
  constexpr uint32_t kBandRows = 16;
  // An image shorter than 16 rows makes the band its own height.
  const uint32_t band = std::min(kBandRows, ref.height);
  MemoryHold held(budget, Ssimulacra2::bytesFor(ref.width, ref.height, alpha) +
                              Band::bytesFor(ref, layout, band) +
                              Band::bytesFor(dist, layout, band));
  Ssimulacra2 metric(ref.width, ref.height, alpha);
  Band referenceRows(reference, layout, band);
  Band distortedRows(distorted, layout, band);
  // A 40-row image goes in as bands of 16, 16 and 8 rows, with `count` trimming the last one.
  for (uint32_t y = 0; y < ref.height; y += band) {
    const uint32_t count = std::min(band, ref.height - y);
    const uint8_t* a = referenceRows.next(count);
    const uint8_t* b = distortedRows.next(count);
    metric.addRows(a, referenceRows.stride(), b, distortedRows.stride(), count);
  }
  return metric.score();
}

}  // namespace pixmorph
