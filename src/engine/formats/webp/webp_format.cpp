// WebP as the engine knows it.
#include <cstring>

#include "formats/formats.h"
#include "formats/shared/magic_bytes.h"
#include "formats/webp/webp_codec.h"

namespace pixmorph {
namespace {

constexpr std::string_view kExtensions[] = {"webp"};

// A WebP file begins with "RIFF", a four-byte length, then "WEBP", so twelve bytes are needed,
// matching sniffBytes; the length field is not checked.
bool sniff(std::span<const uint8_t> head) {
  return head.size() >= 12 && startsWith(head, "RIFF") &&
         std::memcmp(head.data() + 8, "WEBP", 4) == 0;
}

std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format) {
  return openWebp(file, budget);
}

// The quality is passed on; the unsigned argument is ignored.
std::unique_ptr<RowSink> makeWriter(int quality, unsigned, MemoryBudget& budget) {
  return makeWebpWriter(quality, budget);
}

}  // namespace

extern const FormatDescriptor kWebpFormat = {
    .format = Format::Webp,
    .name = "WEBP",
    .extensions = kExtensions,
    .sniffBytes = 12,
    .sniff = sniff,
    .open = open,
    .makeWriter = makeWriter,
    .takesQuality = true,  // webpSettings() in formats/quality_scales.h
    .holdsIcc = true,
    .holdsExif = true,
};

}  // namespace pixmorph
