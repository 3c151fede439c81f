// The copy of an image's XMP packet that goes into an output, edited as text: made to
// agree with the pixels written beside it, and without the position where the user asks
// for that. Properties may stand as attributes or as elements, under any prefix their
// namespace is bound to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pixmorph {

struct XmpEdit {
  uint32_t width = 0, height = 0;  // of the upright pixels written
  bool dropLocation = false;       // take the GPS properties and shown places out
};

// tiff:Orientation says 1; tiff:ImageWidth/ImageLength and exif:PixelXDimension/
// PixelYDimension, where present, give the pixels' size; with dropLocation every
// exif:GPS... property and Iptc4xmpExt:LocationCreated/LocationShown go.
std::string xmpForUprightPixels(std::string_view xmp, const XmpEdit& edit);

}  // namespace pixmorph
