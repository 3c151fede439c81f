// BMP as the engine knows it.
#include "formats/bmp/bmp_codec.h"
#include "formats/formats.h"
#include "formats/shared/magic_bytes.h"

namespace pixmorph {
namespace {

constexpr std::string_view kExtensions[] = {"bmp"};
// Files named .dib are read as BMP, but this extension does not choose BMP as an output.
constexpr std::string_view kOtherInputExtensions[] = {"dib"};

// Two bytes, the same as sniffBytes below, so a file of only "BM" still matches.
bool sniff(std::span<const uint8_t> head) {
  return startsWith(head, "BM");
}

std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format) {
  return openBmp(file, budget);
}

// Quality, thread count and budget are all ignored by this writer.
std::unique_ptr<RowSink> makeWriter(int, unsigned, MemoryBudget&) {
  return makeBmpWriter();
}

}  // namespace

extern const FormatDescriptor kBmpFormat = {
    .format = Format::Bmp,
    .name = "BMP",
    .extensions = kExtensions,
    .otherInputExtensions = kOtherInputExtensions,
    .sniffBytes = 2,
    .sniff = sniff,
    .open = open,
    .makeWriter = makeWriter,
    .holdsIcc = true,  // in a version 5 header
    .storesGrayAsColour = true,
};

}  // namespace pixmorph
