/*
 * When the policy is Strip, EXIF, XMP and IPTC are cleared. Otherwise EXIF and XMP are rewritten
 * to match the upright pixels and their size, and IPTC passes through unchanged.
 */
#include "pipeline/metadata_policy.h"

#include <string>
#include <string_view>

#include "formats/shared/exif_edit.h"
#include "formats/shared/xmp_edit.h"

namespace pixmorph {

void settleMetadata(ImageInfo& image, MetadataPolicy policy) {
  if (policy == MetadataPolicy::Strip) {
    image.exif.clear();
    image.xmp.clear();
    image.iptc.clear();
    return;
  }
  // Location is dropped from both EXIF and XMP only under StripGps.
  const bool dropLocation = policy == MetadataPolicy::StripGps;
  if (!image.exif.empty())
    image.exif = exifForUprightPixels(image.exif, {image.width, image.height, dropLocation});
  if (!image.xmp.empty()) {
    const std::string edited = xmpForUprightPixels(
        {reinterpret_cast<const char*>(image.xmp.data()), image.xmp.size()},
        {image.width, image.height, dropLocation});
    image.xmp.assign(edited.begin(), edited.end());
  }
}

}  // namespace pixmorph
