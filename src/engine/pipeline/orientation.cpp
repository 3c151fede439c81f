/*
 * makeUpright wraps a source whose orientation is 2 to 8 in UprightSource. UprightSource holds the
 * whole stored image (taking the source's own buffer when it can), lets the decoder go, and serves
 * the rows of the upright image. It builds each output pixel by copying the stored pixel that
 * storedPixelOf maps it to.
 */
#include "pipeline/orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/checked.h"

namespace pixmorph {
namespace {

class UprightSource final : public RowSource {
 public:
  UprightSource(std::unique_ptr<RowSource> source, MemoryBudget& budget) {
    info_ = source->info();
    orientation_ = info_.orientation;
    sourceWidth_ = info_.width;
    sourceHeight_ = info_.height;
    pixelBytes_ = bytesPerPixel(info_.layout);
    // A source that holds the whole image already gives it over; any other is read
    // into a buffer of our own and then let go, with what its decoder held.
    if (!source->releaseWholeImage(pixels_, hold_)) {
      // The memory is counted before the buffer is allocated.
      hold_ = MemoryHold(budget, uint64_t{info_.rowBytes()} * info_.height);
      pixels_ = LargeBuffer(info_.rowBytes() * info_.height);  // every row is read into
      source->readRows(pixels_.data(), info_.rowBytes(), info_.height);
    }
    source.reset();
    info_.orientation = 1;
    // Orientations 5 to 8 are transposes, so a stored image of 640 by 480 is served as 480 by 640.
    if (orientation_ >= 5) std::swap(info_.width, info_.height);
  }
  const ImageInfo& info() const override { return info_; }

  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    // A request past the last row is cut to the rows that remain.
    count = std::min(count, info_.height - nextRow_);
    const size_t rowBytes = size_t{sourceWidth_} * pixelBytes_;
    const uint32_t w = info_.width;
    for (uint32_t i = 0; i < count; ++i, ++nextRow_) {
      const uint32_t y = nextRow_;
      uint8_t* out = dst + i * stride;
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t sx, sy;
        storedPixelOf(orientation_, sourceWidth_, sourceHeight_, x, y, sx, sy);
        std::memcpy(out + size_t{x} * pixelBytes_,
                    pixels_.data() + sy * rowBytes + size_t{sx} * pixelBytes_, pixelBytes_);
      }
    }
  }

 private:
  ImageInfo info_;
  int orientation_ = 1;
  uint32_t sourceWidth_ = 0, sourceHeight_ = 0;
  unsigned pixelBytes_ = 1;
  MemoryHold hold_;
  LargeBuffer pixels_;
  uint32_t nextRow_ = 0;
};

}  // namespace

std::unique_ptr<RowSource> makeUpright(std::unique_ptr<RowSource> source, MemoryBudget& budget) {
  int o = source->info().orientation;
  // Orientation 1 and any value outside 2 to 8 pass through unturned.
  if (o < 2 || o > 8) return source;
  return std::make_unique<UprightSource>(std::move(source), budget);
}

}  // namespace pixmorph
