/*
 * Rewrites copies of a TIFF-structured EXIF block through ExifStructure, in place, so that no
 * offset outside the edited entries moves. exifForUprightPixels resets the orientation to 1,
 * writes the new pixel dimensions wherever the block already has them, can strip the GPS
 * directory, and turns or unlinks the JPEG thumbnail. exifForTiffAt instead shifts the out-of-line
 * offsets of the Exif, GPS and interoperability directories by `base`, so that the block can be
 * placed inside a TIFF file. It also takes IFD0's ASCII texts out separately.
 */
#include "formats/shared/exif_edit.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "formats/shared/exif_structure.h"
#include "formats/shared/exif_thumbnail.h"

namespace pixmorph {
namespace {

using namespace exif_tags;

// Largest EXIF block a JPEG's APP1 segment holds ("Exif\0\0" included): a thumbnail
// that does not fit back in its place may grow the block only up to there.
constexpr size_t kMaxJpegExifBytes = 65533 - 6;

void setNumberIfPresent(ExifStructure& exif, size_t ifd, uint16_t tag, uint32_t value) {
  // Only an entry that number() can read, a one-valued SHORT or LONG, is rewritten. An absent tag
  // is not added.
  if (const auto e = exif.find(ifd, tag); e && exif.number(*e)) exif.setNumber(*e, value);
}

// Turns IFD1's JPEG thumbnail as `orientation` says; one that cannot be turned is let go
// (IFD0 then links to no further directory), so no sideways preview stays behind.
void turnThumbnail(ExifStructure& exif, size_t ifd0, int orientation) {
  const size_t ifd1 = exif.nextDirectory(ifd0);
  if (ifd1 == 0) return;
  const auto offsetEntry = exif.find(ifd1, kThumbnailOffset);
  const auto lengthEntry = exif.find(ifd1, kThumbnailLength);
  // With only one of the two entries present, the offset or length reads as 0. The check below
  // then fails and the thumbnail is unlinked.
  if (!offsetEntry && !lengthEntry) return;  // no JPEG preview (an uncompressed one is rare)
  const uint32_t offset = offsetEntry ? exif.number(*offsetEntry).value_or(0) : 0;
  const uint32_t length = lengthEntry ? exif.number(*lengthEntry).value_or(0) : 0;
  std::vector<uint8_t>& bytes = exif.bytes();
  if (offset >= 8 && length > 0 && uint64_t{offset} + length <= bytes.size()) {
    const std::optional<std::vector<uint8_t>> turned =
        uprightThumbnail({bytes.data() + offset, length}, orientation);
    if (turned) {
      // The old thumbnail's bytes are zeroed first, so a shorter re-encoding leaves zeros instead
      // of stale JPEG data behind it.
      std::fill_n(bytes.begin() + offset, length, uint8_t{0});
      if (turned->size() <= length) {
        std::copy(turned->begin(), turned->end(), bytes.begin() + offset);
        exif.setNumber(*lengthEntry, static_cast<uint32_t>(turned->size()));
        return;
      }
      // A thumbnail that is too large for its old place is appended at the next even offset. For a
      // block of 1001 bytes it starts at 1002.
      const size_t at = bytes.size() + (bytes.size() & 1);
      // 65527 is the APP1 limit of 65533 bytes less the 6-byte "Exif\0\0" prefix.
      if (at + turned->size() <= kMaxJpegExifBytes) {
        bytes.resize(at + turned->size());
        std::copy(turned->begin(), turned->end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        exif.setNumber(*offsetEntry, static_cast<uint32_t>(at));
        exif.setNumber(*lengthEntry, static_cast<uint32_t>(turned->size()));
        return;
      }
    }
  }
  // This is reached when the thumbnail's extent is out of range, when it does not decode, or when
  // its re-encoding fits nowhere. Zeroing IFD0's link drops IFD1 and its preview.
  if (const size_t link = exif.linkAt(ifd0)) exif.put32(link, 0);
}

}  // namespace

std::vector<uint8_t> exifForUprightPixels(std::span<const uint8_t> tiff, const ExifEdit& edit) {
  std::optional<ExifStructure> parsed = ExifStructure::of({tiff.begin(), tiff.end()});
  if (!parsed) return {};
  ExifStructure& exif = *parsed;
  const size_t ifd0 = exif.firstDirectory();
  // A block whose IFD0 offset points outside it is returned unchanged.
  if (ifd0 == 0) return exif.bytes();

  int orientation = 1;
  if (const auto e = exif.find(ifd0, kOrientation)) {
    const auto value = exif.number(*e);
    if (value && *value >= 1 && *value <= 8) orientation = static_cast<int>(*value);
    // Any readable orientation is set to 1, including one outside 1 to 8. Such a value leaves
    // `orientation` at 1, so the thumbnail is not turned.
    if (value) exif.setNumber(*e, 1);
  }
  setNumberIfPresent(exif, ifd0, kImageWidth, edit.width);
  setNumberIfPresent(exif, ifd0, kImageLength, edit.height);
  if (const auto pointer = exif.find(ifd0, kExifIfd)) {
    // The pointer's value is in the entry's last four bytes. directoryAt yields 0 when it lies
    // outside, and find on directory 0 then finds nothing.
    const size_t exifIfd = exif.directoryAt(exif.u32(pointer->at + 8));
    // A pointer back to IFD0 is not treated as the Exif directory.
    if (exifIfd != ifd0) {
      setNumberIfPresent(exif, exifIfd, kPixelXDimension, edit.width);
      setNumberIfPresent(exif, exifIfd, kPixelYDimension, edit.height);
    }
  }
  if (edit.dropLocation) {
    if (const auto pointer = exif.find(ifd0, kGpsIfd)) {
      const size_t gps = exif.directoryAt(exif.u32(pointer->at + 8));
      // `gps` is read before removeEntry shifts IFD0's entries, so the entry's offset is still
      // valid at that point.
      exif.removeEntry(ifd0, kGpsIfd);
      if (gps != ifd0) exif.eraseDirectory(gps);
    }
  }
  // Orientation 1 needs no turning, so the thumbnail keeps its bytes.
  if (orientation != 1) turnThumbnail(exif, ifd0, orientation);
  return std::move(exif.bytes());
}

}  // namespace pixmorph

namespace pixmorph {
namespace {

constexpr uint16_t kCopiedTexts[] = {0x010E, 0x010F, 0x0110, 0x0131, 0x0132, 0x013B, 0x8298};

// Moves the offsets of the directory at `ifd` (its out-of-line values, and the directory
// a pointer entry `pointerTag` names) by `base`; returns that directory, 0 when none.
size_t relocate(ExifStructure& exif, size_t ifd, uint32_t base, uint16_t pointerTag) {
  size_t pointed = 0;
  for (const ExifStructure::Entry& e : exif.entries(ifd)) {
    if (pointerTag != 0 && e.tag == pointerTag && e.count == 1) {
      // The pointed directory is read before this entry's own offset is moved on the next lines. A
      // pointer back to `ifd` counts as none.
      pointed = exif.directoryAt(exif.u32(e.at + 8));
      if (pointed == ifd) pointed = 0;
    }
    if (e.valueBytes() > 4 || (pointerTag != 0 && e.tag == pointerTag)) {
      // For example, a value at 0x40 with `base` 1000 moves to 1064. A sum above UINT32_MAX leaves
      // the offset as it was.
      const uint64_t moved = uint64_t{exif.u32(e.at + 8)} + base;
      if (moved <= UINT32_MAX) exif.put32(e.at + 8, static_cast<uint32_t>(moved));
    }
  }
  return pointed;
}

}  // namespace

std::optional<ExifInTiff> exifForTiffAt(std::span<const uint8_t> tiff, uint32_t base) {
  std::optional<ExifStructure> parsed = ExifStructure::of({tiff.begin(), tiff.end()});
  if (!parsed) return std::nullopt;
  ExifStructure& exif = *parsed;
  const size_t ifd0 = exif.firstDirectory();
  const auto exifPointer = exif.find(ifd0, kExifIfd);
  // find on directory 0 returns nothing, so checking `ifd0` after the call is enough.
  if (ifd0 == 0 || !exifPointer) return std::nullopt;
  const size_t exifIfd = exif.directoryAt(exif.u32(exifPointer->at + 8));
  if (exifIfd == 0 || exifIfd == ifd0) return std::nullopt;

  ExifInTiff result;
  for (const ExifStructure::Entry& e : exif.entries(ifd0)) {
    if (e.type != 2 || std::find(std::begin(kCopiedTexts), std::end(kCopiedTexts), e.tag) ==
                           std::end(kCopiedTexts))
      continue;
    const size_t at = e.valueAt(exif);
    if (at == 0) continue;
    // The text is taken as `count` bytes and then cut at its first NUL. A text that is empty after
    // the cut is skipped.
    std::string text(reinterpret_cast<const char*>(&exif.bytes()[at]), e.count);
    text.resize(std::strlen(text.c_str()));
    if (!text.empty()) result.texts.emplace_back(e.tag, std::move(text));
  }
  size_t gpsIfd = 0;
  if (const auto gpsPointer = exif.find(ifd0, kGpsIfd)) {
    gpsIfd = exif.directoryAt(exif.u32(gpsPointer->at + 8));
    // A GPS directory that shares its offset with IFD0 or the Exif directory is dropped, so no
    // directory is moved twice.
    if (gpsIfd == ifd0 || gpsIfd == exifIfd) gpsIfd = 0;
  }
  // Each directory is moved once, even where a damaged block makes them share bytes.
  const size_t interop = relocate(exif, exifIfd, base, kInteropIfd);
  if (gpsIfd != 0) relocate(exif, gpsIfd, base, 0);
  if (interop != 0 && interop != ifd0 && interop != exifIfd && interop != gpsIfd)
    relocate(exif, interop, base, 0);
  // The returned offsets are file positions, the block's own offsets plus `base`.
  result.exifIfd = static_cast<uint32_t>(exifIfd + base);
  result.gpsIfd = gpsIfd ? static_cast<uint32_t>(gpsIfd + base) : 0;
  result.bytes = std::move(exif.bytes());
  return result;
}

}  // namespace pixmorph
