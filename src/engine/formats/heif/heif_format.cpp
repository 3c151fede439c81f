// HEIF as the engine knows it: read, never written. Sniffed after AVIF, whose files use
// the same container and may name these brands too.
#include "formats/formats.h"
#include "formats/heif/heif_codec.h"
#include "formats/shared/iso_boxes.h"

namespace pixmorph {
namespace {

constexpr std::string_view kExtensions[] = {"heic", "heif"};
constexpr std::string_view kBrands[] = {"heic", "heix", "heim", "heis",
                                        "hevc", "hevx", "mif1", "msf1"};

bool sniff(std::span<const uint8_t> head) {
  return hasBrand(head, kBrands);
}

std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format) {
  return openHeif(file, budget);
}

}  // namespace

extern const FormatDescriptor kHeifFormat = {
    .format = Format::Heif,
    .name = "HEIC",
    .extensions = kExtensions,
    .sniffBytes = 64,
    .sniff = sniff,
    .open = open,
};

}  // namespace pixmorph
