/*
 * Works out an input's format from its leading bytes and an output's from its extension, then
 * streams rows from a decoder, turned upright, into a writer one strip at a time. convertFile runs
 * that path, or hands a JPEG-to-JPEG job to recompressJpeg first; decodeFile runs only the reading
 * half. Both open a MemoryBudget and hold kRowsInFlightBytes in it before any decoder opens; pump
 * then holds only what its strips need beyond that. Output goes through AtomicOutput, which is
 * committed only after every row is written.
 */
#include "convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "atomic_output.h"
#include "error.h"
#include "icc_profile.h"
#include "input_file.h"
#include "jpeg_recompress.h"
#include "memory_budget.h"
#include "size_limits.h"
#include "strip_reader.h"
#include "messages.h"
#include "orientation.h"
#include "pipeline.h"
#include "pixel_convert.h"
#include "readers.h"
#include "writers.h"

namespace pixmorph {
namespace {

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // No dot, or a last dot that sits in a directory name, gives no extension: "a.b/photo" gives "",
  // "IMG.JPG" gives "jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

Format outputFormatOfExtension(const std::string& ext) {
  if (ext == "bmp") return Format::Bmp;
  if (ext == "png") return Format::Png;
  if (ext == "jpg" || ext == "jpeg") return Format::Jpeg;
  return Format::None;
}

// The format an input's extension promises, for the message about content that is none.
Format formatOfInputExtension(const std::string& ext) {
  if (ext == "bmp" || ext == "dib") return Format::Bmp;
  if (ext == "png") return Format::Png;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return Format::Jpeg;
  if (ext == "gif") return Format::Gif;
  return Format::None;
}

// Reads from offset 0 whatever the file's position was; a file shorter than a signature fails that
// signature's length check, so a 2-byte "BM" file still sniffs as BMP.
Format sniff(InputFile& file) {
  std::array<uint8_t, 8> head{};
  file.seek(0);
  const size_t n = file.readSome(head.data(), head.size());
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 8 && std::memcmp(head.data(), kPng, 8) == 0) return Format::Png;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
  if (n >= 6 &&
      (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0))
    return Format::Gif;
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return Format::Bmp;
  return Format::None;
}

}  // namespace

Format outputFormatOf(const std::string& outputPath) {
  return outputFormatOfExtension(lowerExtension(outputPath));
}

// Content decides; the extension only chooses the error. A file named x.png that holds no known
// signature fails as "Not a valid PNG file", or "File is empty" at zero bytes; an unknown
// extension fails as unsupported.
Format inputFormat(InputFile& file, const std::string& inputPath) {
  const Format input = sniff(file);
  if (input != Format::None) return input;
  const Format promised = formatOfInputExtension(lowerExtension(inputPath));
  if (promised == Format::None) failRead(messages::kInputFormatNotSupported);
  if (file.size() == 0) failRead("File is empty");
  // Indexed by the enum's value.
  static constexpr const char* kNames[] = {"", "BMP", "PNG", "JPG", "GIF"};
  failRead(std::string("Not a valid ") + kNames[static_cast<int>(promised)] + " file");
}

std::unique_ptr<RowSource> openSource(InputFile& file, Format input, Format output,
                                      MemoryBudget& budget) {
  std::unique_ptr<RowSource> source;
  switch (input) {
    case Format::Bmp: source = openBmp(file, budget); break;
    case Format::Png: source = openPng(file, budget); break;
    // The default branch opens every format not listed, so a GIF goes there. Whatever opens is
    // wrapped by makeUpright before pump sees it.
    case Format::Jpeg: source = openJpeg(file, budget, output == Format::Bmp); break;
    default: source = openGif(file, budget); break;
  }
  return makeUpright(std::move(source), budget);
}

std::unique_ptr<RowSink> makeWriter(Format format, int quality, MemoryBudget& budget,
                                    unsigned threads) {
  // Anything but BMP or PNG gets the JPEG writer; only the PNG writer is given the thread count.
  switch (format) {
    case Format::Bmp: return makeBmpWriter();
    case Format::Png: {
      PngCompression compression;
      compression.threads = threads;
      return makePngWriter(budget, compression);
    }
    default: return makeJpegWriter(quality, budget);
  }
}

void pump(RowSource& source, RowSink& sink, Format output, FILE* out, MemoryBudget& budget,
          unsigned threads) {
  const ImageInfo& in = source.info();
  ImageInfo target = in;
  // The sink picks the layout it takes, and the image's other fields follow from it: no palette
  // unless it stays paletted, 8-bit grey after any conversion, and an ICC profile only where it
  // fits the colour model written.
  target.layout = sink.targetLayout(in);
  if (target.layout != PixelLayout::Palette8) target.palette.clear();
  if (target.layout != in.layout) target.grayBitDepth = 8;  // converted levels need all 8 bits
  // BMP keeps grey as a palette of RGB colours.
  const bool grayOutput = isGray(target.layout) && output != Format::Bmp;
  if (!profileFits(target.icc, grayOutput)) target.icc.clear();
  RowConverter converter(in, target.layout);
  sink.begin(target, out);
  const size_t inRow = in.rowBytes(), outRow = target.rowBytes();
  // Rows per strip: kStripBytes over the wider of the input and output rows, at least 1 even for
  // rows wider than that, and never more than the image's height.
  const uint32_t strip = static_cast<uint32_t>(
      std::clamp<uint64_t>(kStripBytes / std::max(inRow, outRow), 1, in.height));
  const size_t convertedBytes = converter.identity() ? 0 : outRow * strip;
  // A JPEG encoder takes no more than one thread: the decoder gets another, a strip ahead.
  const bool readAhead = threads > 1 && output == Format::Jpeg;
  // Read-ahead keeps two input strips alive, and a converted strip is needed only when the layouts
  // differ. Only the part above kRowsInFlightBytes is taken here, since the caller already holds
  // that much.
  const uint64_t stripBytes = uint64_t{inRow} * strip * (readAhead ? 2 : 1) + convertedBytes;
  MemoryHold wideStrips(budget,
                        stripBytes > kRowsInFlightBytes ? stripBytes - kRowsInFlightBytes : 0);
  std::vector<uint8_t> converted(convertedBytes);
  StripReader strips(source, inRow, strip, readAhead);
  for (uint32_t y = 0; y < in.height; y += strip) {
    // The last strip may be shorter: with 10 rows and strips of 4, the counts are 4, 4 and 2.
    const uint32_t count = std::min(strip, in.height - y);
    const uint8_t* rows = strips.next();
    if (converter.identity()) {
      sink.writeRows(rows, inRow, count);
    } else {
      for (uint32_t i = 0; i < count; ++i)
        converter.convert(rows + i * inRow, converted.data() + i * outRow, in.width);
      sink.writeRows(converted.data(), outRow, count);
    }
  }
  sink.finish();
}

// The output's extension is checked before the input is opened, so a bad output name is reported
// as a write failure even when the input is bad too.
void convertFile(const std::string& inputPath, const std::string& outputPath, int jpgQuality,
                 Placement placement, unsigned threads) {
  const Format output = outputFormatOf(outputPath);
  if (output == Format::None) failWrite(messages::kOutputFormatNotSupported);

  MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
  // Counted first, so that a decoder holding its whole image learns at once whether
  // the rows that must flow beside it still fit.
  MemoryHold rowsInFlight(budget, kRowsInFlightBytes);
  InputFile file(inputPath);
  const Format input = inputFormat(file, inputPath);
  if (input == Format::Jpeg && output == Format::Jpeg) {
    // When recompressJpeg returns false, the file is decoded and encoded in full below.
    if (recompressJpeg(file, outputPath, jpgQuality, placement, budget)) return;
  }
  std::unique_ptr<RowSource> source = openSource(file, input, output, budget);
  std::unique_ptr<RowSink> sink = makeWriter(output, jpgQuality, budget, threads);
  // Opened only after the decoder and writer are made, so a failure in the headers leaves no
  // output.
  AtomicOutput out(outputPath, placement);
  pump(*source, *sink, output, out.stream(), budget, threads);
  out.commit();
}

void decodeFile(const std::string& inputPath) {
  MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
  MemoryHold rowsInFlight(budget, kRowsInFlightBytes);
  InputFile file(inputPath);
  std::unique_ptr<RowSource> source =
      openSource(file, inputFormat(file, inputPath), Format::Png, budget);
  const ImageInfo& info = source->info();
  // A few rows at a time: nothing is written, so larger strips would only cost memory.
  const uint32_t strip = std::min<uint32_t>(info.height, 8);
  MemoryHold wideStrip(budget, uint64_t{info.rowBytes()} * strip > kRowsInFlightBytes
                                   ? uint64_t{info.rowBytes()} * strip - kRowsInFlightBytes
                                   : 0);
  std::vector<uint8_t> rows(info.rowBytes() * strip);
  for (uint32_t y = 0; y < info.height; y += strip)
    source->readRows(rows.data(), info.rowBytes(), std::min(strip, info.height - y));
}

}  // namespace pixmorph
