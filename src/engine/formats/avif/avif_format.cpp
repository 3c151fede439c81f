// AVIF as the engine knows it.
#include "formats/avif/avif_codec.h"
#include "formats/formats.h"
#include "formats/shared/iso_boxes.h"

namespace pixmorph {
namespace {

constexpr std::string_view kExtensions[] = {"avif"};
// Either brand found by hasBrand marks the file as AVIF.
constexpr std::string_view kBrands[] = {"avif", "avis"};

bool sniff(std::span<const uint8_t> head) {
  return hasBrand(head, kBrands);
}

// Opening is the same whatever output format is asked for.
std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format) {
  return openAvif(file, budget);
}

// The thread count is ignored; the writer gets only the quality and the budget.
std::unique_ptr<RowSink> makeWriter(int quality, unsigned, MemoryBudget& budget) {
  return makeAvifWriter(quality, budget);
}

}  // namespace

// sniffBytes says how many leading bytes are passed to sniff.
extern const FormatDescriptor kAvifFormat = {
    .format = Format::Avif,
    .name = "AVIF",
    .extensions = kExtensions,
    .sniffBytes = 64,
    .sniff = sniff,
    .open = open,
    .makeWriter = makeWriter,
    .takesQuality = true,  // avifSettings() in formats/quality_scales.h
    .holdsIcc = true,
    .holdsExif = true,
};

}  // namespace pixmorph
