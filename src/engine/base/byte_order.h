// Little- and big-endian loads and stores on byte buffers.
#pragma once

#include <cstdint>

namespace pixmorph {

inline uint16_t load16le(const uint8_t* p) {
  // p[1] is promoted to int before the shift, so no bit is lost; the cast keeps 16 bits.
  return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t load32le(const uint8_t* p) {
  // Each byte is widened to uint32_t first; p[3] << 24 as int would overflow for bytes of 0x80 and
  // up.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t load16be(const uint8_t* p) {
  return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t load32be(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void store16le(uint8_t* p, uint16_t v) {
  // The casts keep the low bits: 0x1234 is stored as 34 12.
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void store32le(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void store16be(uint8_t* p, uint16_t v) {
  // Most significant byte first: 0x1234 is stored as 12 34.
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void store32be(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

}  // namespace pixmorph
