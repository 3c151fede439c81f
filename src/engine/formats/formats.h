// One descriptor per file format, defined in the format's own folder
// (formats/<format>/<format>_format.cpp): how its content is recognised, the extensions
// that name it, its decoder and its encoder, and what its encoder takes and keeps.
// Conversions look formats up here instead of asking each format in turn.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"

namespace pixmorph {

// New formats go after the existing ones.
enum class Format { None, Bmp, Png, Jpeg, Gif, Webp, Tiff, Avif, Heif };

struct FormatDescriptor {
  Format format;
  // The name in messages about the format ("Not a valid PNG file").
  std::string_view name;
  // Extensions (lower case, without the point) that name files of this format; outputs
  // get the first. An input whose content is no format of ours but whose extension is
  // one of these (or of `otherInputExtensions`) is refused as "Not a valid NAME file".
  std::span<const std::string_view> extensions;
  // Further extensions an input of the format may have ("jpeg", "jfif").
  std::span<const std::string_view> otherInputExtensions = {};
  // Further extensions of output paths that select the format ("jpeg").
  std::span<const std::string_view> otherOutputExtensions = {};
  // Bytes of the file's start that sniff() needs at least to decide.
  size_t sniffBytes;
  // Whether `head`, the file's first bytes (fewer when the file is shorter), are this format's.
  bool (*sniff)(std::span<const uint8_t> head);
  // The decoder, before it is turned upright. `output` is the format being written,
  // for decoders that can hand rows over in the order its encoder stores them.
  std::unique_ptr<RowSource> (*open)(InputFile& file, MemoryBudget& budget, Format output);
  // The encoder, null when the format cannot be written. `quality` is 1 to 100; `threads`
  // (1 or more) is how many the encoder may use, the caller's included.
  std::unique_ptr<RowSink> (*makeWriter)(int quality, unsigned threads,
                                         MemoryBudget& budget) = nullptr;
  // The encoder is lossy and maps `quality` (JPG's scale) onto its own settings.
  bool takesQuality = false;
  // What the encoder can store beside the pixels.
  bool holdsIcc = false;
  bool holdsExif = false;
  // The encoder stores grey images as colours (so a grey ICC profile does not fit).
  bool storesGrayAsColour = false;
};

// Every format, in the order content is sniffed.
std::span<const FormatDescriptor* const> formatDescriptors();

// The descriptor of `format`, which is not None.
const FormatDescriptor& descriptorOf(Format format);

}  // namespace pixmorph
