#include "iso_boxes.h"

#include <cstring>

#include "byte_order.h"

namespace pixmorph {
namespace {

constexpr size_t kFullBoxHeaderBytes = 4;  // version and flags

// Calls `visit(body)` for each box of `type` in `boxes`, in order, until one visit returns
// true. Each box is a 32-bit size (1: a 64-bit size follows the type; 0: to the end), a
// four-letter type and its body.
template <typename Visit>
bool anyBox(std::span<const uint8_t> boxes, std::string_view type, Visit&& visit) {
  size_t at = 0;
  while (boxes.size() - at >= 8) {
    const uint8_t* header = boxes.data() + at;
    uint64_t size = load32be(header);
    size_t headerBytes = 8;
    if (size == 1) {
      if (boxes.size() - at < 16) return false;
      size = uint64_t{load32be(header + 8)} << 32 | load32be(header + 12);
      headerBytes = 16;
    } else if (size == 0) {
      size = boxes.size() - at;
    }
    if (size < headerBytes || size > boxes.size() - at) return false;
    if (std::memcmp(header + 4, type.data(), 4) == 0 &&
        visit(boxes.subspan(at + headerBytes, static_cast<size_t>(size) - headerBytes)))
      return true;
    at += static_cast<size_t>(size);
  }
  return false;
}

}  // namespace

bool hasItemProperty(std::span<const uint8_t> file, std::string_view type) {
  if (type.size() != 4) return false;
  return anyBox(file, "meta", [&](std::span<const uint8_t> meta) {
    if (meta.size() < kFullBoxHeaderBytes) return false;
    return anyBox(meta.subspan(kFullBoxHeaderBytes), "iprp", [&](std::span<const uint8_t> iprp) {
      return anyBox(iprp, "ipco", [&](std::span<const uint8_t> ipco) {
        return anyBox(ipco, type, [](std::span<const uint8_t>) { return true; });
      });
    });
  });
}

}  // namespace pixmorph
