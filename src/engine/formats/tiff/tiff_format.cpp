// TIFF as the engine knows it.
#include "formats/formats.h"
#include "formats/shared/magic_bytes.h"
#include "formats/tiff/tiff_codec.h"

namespace pixmorph {
namespace {

// Outputs get ".tif": the name scanners, cameras and most tools write.
constexpr std::string_view kExtensions[] = {"tif", "tiff"};

// Classic and BigTIFF, in either byte order.
bool sniff(std::span<const uint8_t> head) {
  return startsWith(head, "II*\0") || startsWith(head, "MM\0*") || startsWith(head, "II+\0") ||
         startsWith(head, "MM\0+");
}

std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format) {
  return openTiff(file, budget);
}

std::unique_ptr<RowSink> makeWriter(int, unsigned, MemoryBudget& budget) {
  return makeTiffWriter(budget);
}

}  // namespace

extern const FormatDescriptor kTiffFormat = {
    .format = Format::Tiff,
    .name = "TIFF",
    .extensions = kExtensions,
    .sniffBytes = 4,
    .sniff = sniff,
    .open = open,
    .makeWriter = makeWriter,
    .holdsIcc = true,
    .holdsExif = true,  // in an Exif directory of its own
};

}  // namespace pixmorph
