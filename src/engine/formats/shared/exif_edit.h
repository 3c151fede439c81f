// The copy of an image's EXIF that goes into an output: made to agree with the pixels
// written beside it, and without the position where the user asks for that.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pixmorph {

struct ExifEdit {
  uint32_t width = 0, height = 0;  // of the upright pixels written
  bool dropLocation = false;       // take the GPS directory out
};

// A copy of the TIFF-structured EXIF `tiff` that says orientation 1, gives the pixel
// dimensions (the Exif directory's, and IFD0's where a camera wrote them) as `edit`
// does, holds its thumbnail turned upright as the orientation said (or no thumbnail,
// when that one cannot be turned) and, with dropLocation, has no GPS directory (its
// bytes zeroed). Everything else keeps its place, so offsets that maker notes use
// still hold. A block that is no TIFF structure comes back empty.
std::vector<uint8_t> exifForUprightPixels(std::span<const uint8_t> tiff, const ExifEdit& edit);

}  // namespace pixmorph

namespace pixmorph {

// EXIF as a TIFF file of the same byte order holds it, the block stored `base` bytes
// from the file's start: the Exif, GPS and interoperability directories keep their
// places in the block, their values' offsets moved by `base`; IFD0's descriptive texts
// (Make, Model, DateTime, Artist, Copyright, ImageDescription, Software) are given
// apart, for the image's own directory.
struct ExifInTiff {
  std::vector<uint8_t> bytes;
  uint32_t exifIfd = 0, gpsIfd = 0;  // offsets in the file, 0 when absent
  std::vector<std::pair<uint16_t, std::string>> texts;
};
// Null when `tiff` is no TIFF structure or has no Exif directory.
std::optional<ExifInTiff> exifForTiffAt(std::span<const uint8_t> tiff, uint32_t base);

}  // namespace pixmorph
