// The APP segments in which JPEG files carry XMP (APP1) and IPTC (APP13, inside a
// Photoshop resource block), read and made.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pixmorph {

// What starts an APP1 segment that holds an XMP packet.
inline constexpr std::string_view kJpegXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
// What starts an APP13 segment of Photoshop resources.
inline constexpr std::string_view kJpegPhotoshopHeader{"Photoshop 3.0\0", 14};

// The XMP packet of an APP1 segment's data, empty when it holds none.
std::vector<uint8_t> xmpOfApp1(std::span<const uint8_t> segment);
// The IPTC-IIM records of an APP13 segment's data (its Photoshop resource 0x0404), empty
// when it holds none.
std::vector<uint8_t> iptcOfApp13(std::span<const uint8_t> segment);
// The data of an APP13 segment that holds `iim` as its only resource.
std::vector<uint8_t> app13Of(std::span<const uint8_t> iim);

}  // namespace pixmorph
