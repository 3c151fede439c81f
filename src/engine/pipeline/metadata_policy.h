// What of an image's metadata goes into its outputs: the user's choice, applied in one
// place before any encoder sees the metadata.
#pragma once

#include "rows/image_info.h"

namespace pixmorph {

// New choices go after the existing ones.
enum class MetadataPolicy {
  Keep,      // EXIF, XMP and IPTC as the output format can hold them
  StripGps,  // the same without the GPS directory and XMP's location properties
  Strip,     // no EXIF, XMP or IPTC
};

// Applies `policy` to what travels with `image`, whose pixels are upright and
// image.width by image.height, and makes what is kept agree with them (orientation 1,
// the pixel dimensions, the EXIF thumbnail turned). The ICC profile is never touched:
// the colours depend on it.
void settleMetadata(ImageInfo& image, MetadataPolicy policy);

}  // namespace pixmorph
