// Whether an ICC profile suits the colour model of the pixels it would travel with.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace pixmorph {

// A profile describes one colour model; one that does not match the output's (an
// RGB profile on a grey JPEG, the CMYK profile of a JPEG we turned into RGB) would
// be wrong there, so it is left out.
inline bool profileFits(const std::vector<uint8_t>& icc, bool grayOutput) {
  if (icc.size() < 20) return false;
  return std::memcmp(icc.data() + 16, grayOutput ? "GRAY" : "RGB ", 4) == 0;
}

}  // namespace pixmorph
