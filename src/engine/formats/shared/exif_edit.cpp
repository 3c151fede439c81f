#include "formats/shared/exif_edit.h"

#include <algorithm>

#include "formats/shared/exif_structure.h"
#include "formats/shared/exif_thumbnail.h"

namespace pixmorph {
namespace {

using namespace exif_tags;

// Largest EXIF block a JPEG's APP1 segment holds ("Exif\0\0" included): a thumbnail
// that does not fit back in its place may grow the block only up to there.
constexpr size_t kMaxJpegExifBytes = 65533 - 6;

void setNumberIfPresent(ExifStructure& exif, size_t ifd, uint16_t tag, uint32_t value) {
  if (const auto e = exif.find(ifd, tag); e && exif.number(*e)) exif.setNumber(*e, value);
}

// Turns IFD1's JPEG thumbnail as `orientation` says; one that cannot be turned is let go
// (IFD0 then links to no further directory), so no sideways preview stays behind.
void turnThumbnail(ExifStructure& exif, size_t ifd0, int orientation) {
  const size_t ifd1 = exif.nextDirectory(ifd0);
  if (ifd1 == 0) return;
  const auto offsetEntry = exif.find(ifd1, kThumbnailOffset);
  const auto lengthEntry = exif.find(ifd1, kThumbnailLength);
  if (!offsetEntry && !lengthEntry) return;  // no JPEG preview (an uncompressed one is rare)
  const uint32_t offset = offsetEntry ? exif.number(*offsetEntry).value_or(0) : 0;
  const uint32_t length = lengthEntry ? exif.number(*lengthEntry).value_or(0) : 0;
  std::vector<uint8_t>& bytes = exif.bytes();
  if (offset >= 8 && length > 0 && uint64_t{offset} + length <= bytes.size()) {
    const std::optional<std::vector<uint8_t>> turned =
        uprightThumbnail({bytes.data() + offset, length}, orientation);
    if (turned) {
      std::fill_n(bytes.begin() + offset, length, uint8_t{0});
      if (turned->size() <= length) {
        std::copy(turned->begin(), turned->end(), bytes.begin() + offset);
        exif.setNumber(*lengthEntry, static_cast<uint32_t>(turned->size()));
        return;
      }
      const size_t at = bytes.size() + (bytes.size() & 1);
      if (at + turned->size() <= kMaxJpegExifBytes) {
        bytes.resize(at + turned->size());
        std::copy(turned->begin(), turned->end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        exif.setNumber(*offsetEntry, static_cast<uint32_t>(at));
        exif.setNumber(*lengthEntry, static_cast<uint32_t>(turned->size()));
        return;
      }
    }
  }
  if (const size_t link = exif.linkAt(ifd0)) exif.put32(link, 0);
}

}  // namespace

std::vector<uint8_t> exifForUprightPixels(std::span<const uint8_t> tiff, const ExifEdit& edit) {
  std::optional<ExifStructure> parsed = ExifStructure::of({tiff.begin(), tiff.end()});
  if (!parsed) return {};
  ExifStructure& exif = *parsed;
  const size_t ifd0 = exif.firstDirectory();
  if (ifd0 == 0) return exif.bytes();

  int orientation = 1;
  if (const auto e = exif.find(ifd0, kOrientation)) {
    const auto value = exif.number(*e);
    if (value && *value >= 1 && *value <= 8) orientation = static_cast<int>(*value);
    if (value) exif.setNumber(*e, 1);
  }
  setNumberIfPresent(exif, ifd0, kImageWidth, edit.width);
  setNumberIfPresent(exif, ifd0, kImageLength, edit.height);
  if (const auto pointer = exif.find(ifd0, kExifIfd)) {
    const size_t exifIfd = exif.directoryAt(exif.u32(pointer->at + 8));
    if (exifIfd != ifd0) {
      setNumberIfPresent(exif, exifIfd, kPixelXDimension, edit.width);
      setNumberIfPresent(exif, exifIfd, kPixelYDimension, edit.height);
    }
  }
  if (edit.dropLocation) {
    if (const auto pointer = exif.find(ifd0, kGpsIfd)) {
      const size_t gps = exif.directoryAt(exif.u32(pointer->at + 8));
      exif.removeEntry(ifd0, kGpsIfd);
      if (gps != ifd0) exif.eraseDirectory(gps);
    }
  }
  if (orientation != 1) turnThumbnail(exif, ifd0, orientation);
  return std::move(exif.bytes());
}

}  // namespace pixmorph
