// PNG as the engine knows it.
#include "formats/formats.h"
#include "formats/png/png_codec.h"
#include "formats/shared/magic_bytes.h"

namespace pixmorph {
namespace {

constexpr std::string_view kExtensions[] = {"png"};

bool sniff(std::span<const uint8_t> head) {
  return startsWith(head, "\x89PNG\r\n\x1A\n");
}

std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format) {
  return openPng(file, budget);
}

// Only the PNG encoder uses more than one thread: it compresses large images in bands.
std::unique_ptr<RowSink> makeWriter(int, unsigned threads, MemoryBudget& budget) {
  PngCompression compression;
  compression.threads = threads;
  return makePngWriter(budget, compression);
}

}  // namespace

extern const FormatDescriptor kPngFormat = {
    .format = Format::Png,
    .name = "PNG",
    .extensions = kExtensions,
    .sniffBytes = 8,
    .sniff = sniff,
    .open = open,
    .makeWriter = makeWriter,
    .holdsIcc = true,
    .holdsExif = true,
};

}  // namespace pixmorph
