// Colour that a file describes without an ICC profile, and CMYK ink, brought to where
// every output can carry it: an equivalent ICC profile made with Little CMS, or RGB
// pixels converted through the file's own profile. Each call makes its own Little CMS
// context, so conversions on other threads share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "rows/image_info.h"

namespace pixmorph {

// An ICC profile that says what `cicp` says, for RGB or grey pixels; empty when it says
// sRGB or nothing, or a transfer no ICC curve describes (PQ, HLG).
std::vector<uint8_t> profileForCicp(Cicp cicp, bool gray);

// White point and primaries as CIE xy, as PNG's cHRM gives them.
struct Chromaticities {
  double whiteX, whiteY, redX, redY, greenX, greenY, blueX, blueY;
};

// An ICC profile for PNG's gAMA (the encoding exponent, 0.45455 for the usual 2.2) and
// cHRM when given (else sRGB's primaries); empty when the gamma is sRGB's or unusable.
std::vector<uint8_t> profileForGamma(double fileGamma, const std::optional<Chromaticities>& chrm,
                                     bool gray);

// Turns CMYK pixels into sRGB through the CMYK profile they came with.
class CmykToRgb {
 public:
  // Null when `icc` is no usable CMYK profile. `inverted`: stored values are 255 - ink,
  // as Adobe's JPEGs hold them.
  static std::optional<CmykToRgb> make(std::span<const uint8_t> icc, bool inverted);
  void convert(const uint8_t* cmyk, uint8_t* rgb, size_t pixels) const;

 private:
  CmykToRgb() = default;
  struct ContextDeleter {
    void operator()(void* context) const;
  };
  struct TransformDeleter {
    void operator()(void* transform) const;
  };
  // The transform goes before the context it was made in.
  std::unique_ptr<void, ContextDeleter> context_;
  std::unique_ptr<void, TransformDeleter> transform_;
};

}  // namespace pixmorph
