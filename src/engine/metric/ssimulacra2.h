// SSIMULACRA 2: how close a distorted image looks to its reference, from 100 (the same
// pixels) down through 90 (visually lossless at 1:1), 70 (high quality) and 50 (medium)
// to below zero for heavy damage. Sneyers's published metric: both images in the XYB
// colour space of JPEG XL, SSIM and two edge maps (ringing, blurring) compared at six
// scales, 1:1 to 1:32, their means and 4-norms weighed into one score.
//
// Rows are taken top to bottom in bands, in both images at once, and every scale works
// on a few rows at a time: memory grows with the width, never with the height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pixmorph {

class MetricPyramid;

class Ssimulacra2 {
 public:
  // Both images are width x height, sRGB, rows of 8-bit RGB, or RGBA when `alpha` (then
  // each is seen on a dark and on a light background, and the worse score counts).
  // Images narrower or lower than 8 pixels are scored enlarged, each pixel repeated, to
  // the 8 pixels the smallest scale needs.
  Ssimulacra2(uint32_t width, uint32_t height, bool alpha);
  ~Ssimulacra2();
  Ssimulacra2(const Ssimulacra2&) = delete;
  Ssimulacra2& operator=(const Ssimulacra2&) = delete;

  // What an instance for such images holds, to count before making one.
  static uint64_t bytesFor(uint32_t width, uint32_t height, bool alpha);

  // The next `count` rows of each image, `stride` bytes apart.
  void addRows(const uint8_t* reference, size_t referenceStride, const uint8_t* distorted,
               size_t distortedStride, uint32_t count);
  // The score, once every row has been added.
  double score();

 private:
  void addRow(const uint8_t* reference, const uint8_t* distorted);

  uint32_t width_;
  uint32_t height_;
  bool alpha_;
  uint32_t enlarge_;  // each pixel repeated this often across and down
  uint32_t rowsAdded_ = 0;
  std::vector<std::unique_ptr<MetricPyramid>> pyramids_;  // one per background
  std::vector<float> linear_;                             // one enlarged row, six planes
};

}  // namespace pixmorph
