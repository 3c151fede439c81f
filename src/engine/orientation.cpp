/*
 * Turns an image stored with an orientation of 2 to 8 upright. The wrapper reads every source row
 * into memory once, when it is made, and then builds each requested row pixel by pixel by mapping
 * its coordinates back into the stored image. Orientations 5 to 8 swap width and height.
 */
#include "orientation.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "checked.h"

namespace pixmorph {
namespace {

class UprightSource final : public RowSource {
 public:
  explicit UprightSource(std::unique_ptr<RowSource> source) {
    const ImageInfo& in = source->info();
    orientation_ = in.orientation;
    sourceWidth_ = in.width;
    sourceHeight_ = in.height;
    pixelBytes_ = bytesPerPixel(in.layout);
    checkHeldBytes(uint64_t{in.rowBytes()} * in.height);
    pixels_.resize(in.rowBytes() * in.height);
    source->readRows(pixels_.data(), in.rowBytes(), in.height);
    info_ = in;
    info_.orientation = 1;
    if (orientation_ >= 5) std::swap(info_.width, info_.height);
  }
  const ImageInfo& info() const override { return info_; }

  void readRows(uint8_t* dst, size_t stride, uint32_t count) override {
    // Requests past the last row are cut short, so reading beyond the end copies nothing.
    count = std::min(count, info_.height - nextRow_);
    const size_t rowBytes = size_t{sourceWidth_} * pixelBytes_;
    const uint32_t w = info_.width;
    for (uint32_t i = 0; i < count; ++i, ++nextRow_) {
      const uint32_t y = nextRow_;
      uint8_t* out = dst + i * stride;
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t sx = x, sy = y;
        switch (orientation_) {
          case 2: sx = sourceWidth_ - 1 - x; break;
          case 3: sx = sourceWidth_ - 1 - x, sy = sourceHeight_ - 1 - y; break;
          case 4: sy = sourceHeight_ - 1 - y; break;
          case 5: sx = y, sy = x; break;
          // Orientation 6 on a 4x3 stored image gives a 3x4 upright one; its top-left pixel, x = 0
          // and y = 0, comes from sx = 0 and sy = 2, the stored bottom-left.
          case 6: sx = y, sy = sourceHeight_ - 1 - x; break;
          case 7: sx = sourceWidth_ - 1 - y, sy = sourceHeight_ - 1 - x; break;
          case 8: sx = sourceWidth_ - 1 - y, sy = x; break;
          default: break;
        }
        std::memcpy(out + size_t{x} * pixelBytes_, &pixels_[sy * rowBytes + size_t{sx} * pixelBytes_], pixelBytes_);
      }
    }
  }

 private:
  ImageInfo info_;
  int orientation_ = 1;
  uint32_t sourceWidth_ = 0, sourceHeight_ = 0;
  unsigned pixelBytes_ = 1;
  std::vector<uint8_t> pixels_;
  uint32_t nextRow_ = 0;
};

}  // namespace

std::unique_ptr<RowSource> makeUpright(std::unique_ptr<RowSource> source) {
  int o = source->info().orientation;
  // Orientation 1 and any value outside 2 to 8 pass the source through unbuffered.
  if (o < 2 || o > 8) return source;
  return std::make_unique<UprightSource>(std::move(source));
}

}  // namespace pixmorph
