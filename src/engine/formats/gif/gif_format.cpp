// GIF as the engine knows it: read, never written.
#include "formats/formats.h"
#include "formats/gif/gif_codec.h"
#include "formats/shared/magic_bytes.h"

namespace pixmorph {
namespace {

constexpr std::string_view kExtensions[] = {"gif"};

// Either of the two GIF signature versions is accepted; 6 bytes suffice.
bool sniff(std::span<const uint8_t> head) {
  return startsWith(head, "GIF87a") || startsWith(head, "GIF89a");
}

// The output format is not used.
std::unique_ptr<RowSource> open(InputFile& file, MemoryBudget& budget, Format) {
  return openGif(file, budget);
}

}  // namespace

// No makeWriter is given, so the encoder stays null and GIF cannot be written.
extern const FormatDescriptor kGifFormat = {
    .format = Format::Gif,
    .name = "GIF",
    .extensions = kExtensions,
    .sniffBytes = 6,
    .sniff = sniff,
    .open = open,
};

}  // namespace pixmorph
