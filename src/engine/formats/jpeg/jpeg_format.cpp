// JPEG as the engine knows it.
#include "formats/formats.h"
#include "formats/jpeg/jpeg_codec.h"
#include "formats/shared/magic_bytes.h"

namespace pixmorph {
namespace {

constexpr std::string_view kExtensions[] = {"jpg"};
constexpr std::string_view kOtherInputExtensions[] = {"jpeg", "jpe", "jfif"};
constexpr std::string_view kOtherOutputExtensions[] = {"jpeg"};

bool sniff(std::span<const uint8_t> head) {
  return startsWith(head, "\xFF\xD8\xFF");
}

// BMP stores blue-green-red: libjpeg hands rows over in that order at no cost.
std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format output) {
  return openJpeg(file, budget, output == Format::Bmp);
}

std::unique_ptr<RowSink> makeWriter(int quality, unsigned, MemoryBudget& budget) {
  return makeJpegWriter(quality, budget);
}

}  // namespace

extern const FormatDescriptor kJpegFormat = {
    .format = Format::Jpeg,
    .name = "JPG",
    .extensions = kExtensions,
    .otherInputExtensions = kOtherInputExtensions,
    .otherOutputExtensions = kOtherOutputExtensions,
    .sniffBytes = 3,
    .sniff = sniff,
    .open = open,
    .makeWriter = makeWriter,
    .takesQuality = true,
    .holdsIcc = true,
    .holdsExif = true,
};

}  // namespace pixmorph
