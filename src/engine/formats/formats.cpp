#include "formats/formats.h"

#include <array>

namespace pixmorph {

// Each format's descriptor, defined in its own folder; a new format is registered by
// naming it here and in the table below.
extern const FormatDescriptor kBmpFormat, kPngFormat, kJpegFormat, kGifFormat, kWebpFormat,
    kTiffFormat, kAvifFormat, kHeifFormat;

namespace {

// The order content is sniffed in: BMP's two-byte signature is the weakest, so it is
// tried last, and HEIF after AVIF, which uses the same container.
constexpr std::array kFormats = {&kPngFormat,  &kJpegFormat, &kGifFormat,  &kWebpFormat,
                                 &kTiffFormat, &kAvifFormat, &kHeifFormat, &kBmpFormat};

}  // namespace

std::span<const FormatDescriptor* const> formatDescriptors() {
  return kFormats;
}

const FormatDescriptor& descriptorOf(Format format) {
  for (const FormatDescriptor* descriptor : kFormats)
    if (descriptor->format == format) return *descriptor;
  return *kFormats[0];  // never reached: every format but None has a descriptor
}

}  // namespace pixmorph
