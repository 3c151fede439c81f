// The fixed bytes most formats start with.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace pixmorph {

// Whether `head` starts with the bytes of `magic` (zero bytes included, its end excluded).
template <size_t N>
bool startsWith(std::span<const uint8_t> head, const char (&magic)[N]) {
  return head.size() >= N - 1 && std::memcmp(head.data(), magic, N - 1) == 0;
}

}  // namespace pixmorph
