/*
 * Runs one conversion from an input file to an output file. The output format comes from the
 * output path's extension, looked up among formats that have a writer. The input format comes from
 * the file's first bytes, and the input's extension is used only to word the error when nothing
 * matches. convertFile reserves the rows-in-flight memory first, then opens the input and picks
 * one of three paths: quality choosing, direct JPEG-to-JPEG recompression, or an upright RowSource
 * pumped strip by strip into a format writer through an AtomicOutput. decodeFile runs only the
 * reading half.
 */
#include "pipeline/convert.h"

#include <algorithm>
#include <vector>

#include "output/atomic_output.h"
#include "base/error.h"
#include "formats/formats.h"
#include "formats/shared/icc_profile.h"
#include "input/input_file.h"
#include "formats/jpeg/jpeg_recompress.h"
#include "memory/memory_budget.h"
#include "pipeline/metadata_policy.h"
#include "base/size_limits.h"
#include "pipeline/strip_reader.h"
#include "base/messages.h"
#include "pipeline/orientation.h"
#include "pipeline/pipeline.h"
#include "pipeline/pixel_convert.h"

namespace pixmorph {
namespace {

// Returns the text after the last dot, ASCII-lowercased. It is empty when there is no dot or when
// the last dot lies in a folder name: "x/Photo.JPG" gives "jpg", "a.d/file" gives "".
std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

bool names(std::span<const std::string_view> extensions, const std::string& ext) {
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// The first descriptor in formatDescriptors() order wins. For outputs, formats without a writer
// are skipped, so the extension of a format that can only be read gives nullptr.
const FormatDescriptor* findByExtension(const std::string& ext, bool output) {
  for (const FormatDescriptor* descriptor : formatDescriptors()) {
    if (output && !descriptor->makeWriter) continue;
    if (names(descriptor->extensions, ext) ||
        names(output ? descriptor->otherOutputExtensions : descriptor->otherInputExtensions, ext))
      return descriptor;
  }
  return nullptr;
}

// Reads as many bytes from offset 0 as the most demanding descriptor wants. The buffer is then
// shrunk to what was actually read, so a short file gives every sniff fewer bytes rather than zero
// padding; the first descriptor that accepts the head wins.
Format sniff(InputFile& file) {
  size_t headBytes = 0;
  for (const FormatDescriptor* descriptor : formatDescriptors())
    headBytes = std::max(headBytes, descriptor->sniffBytes);
  std::vector<uint8_t> head(headBytes);
  file.seek(0);
  head.resize(file.readSome(head.data(), head.size()));
  for (const FormatDescriptor* descriptor : formatDescriptors())
    if (descriptor->sniff(head)) return descriptor->format;
  return Format::None;
}

}  // namespace

Format outputFormatOf(const std::string& outputPath) {
  const FormatDescriptor* descriptor = findByExtension(lowerExtension(outputPath), true);
  return descriptor ? descriptor->format : Format::None;
}

// The content decides the format. The extension only chooses which of three errors to report: an
// unknown extension, an empty file, or a file that is not the format its extension names.
Format inputFormat(InputFile& file, const std::string& inputPath) {
  const Format input = sniff(file);
  if (input != Format::None) return input;
  const FormatDescriptor* promised = findByExtension(lowerExtension(inputPath), false);
  if (!promised) failRead(messages::kInputFormatNotSupported);
  if (file.size() == 0) failRead("File is empty");
  failRead("Not a valid " + std::string(promised->name) + " file");
}

std::unique_ptr<RowSource> openSource(InputFile& file, Format input, Format output,
                                      MemoryBudget& budget) {
  // The decoder is told the output format, and its rows are then turned upright by makeUpright
  // before anyone reads them.
  return makeUpright(descriptorOf(input).open(file, budget, output), budget);
}

std::unique_ptr<RowSink> makeWriter(Format format, int quality, MemoryBudget& budget,
                                    unsigned threads) {
  return descriptorOf(format).makeWriter(quality, threads, budget);
}

// Builds the output's ImageInfo before sink.begin, so the writer sees the final layout, palette,
// ICC, EXIF and settled metadata. It then moves the rows in strips, converting each row only when
// the layouts differ.
void pump(RowSource& source, RowSink& sink, Format output, FILE* out, MemoryBudget& budget,
          unsigned threads, MetadataPolicy metadata) {
  const ImageInfo& in = source.info();
  ImageInfo target = in;
  target.layout = sink.targetLayout(in);
  if (target.layout != PixelLayout::Palette8) target.palette.clear();
  if (target.layout != in.layout) target.grayBitDepth = 8;  // converted levels need all 8 bits
  const FormatDescriptor& written = descriptorOf(output);
  const bool grayOutput = isGray(target.layout) && !written.storesGrayAsColour;
  // The profile is kept only when the format can hold ICC and the profile fits the kind of output
  // actually written, gray or colour.
  if (!written.holdsIcc || !profileFits(target.icc, grayOutput)) target.icc.clear();
  if (!written.holdsExif) target.exif.clear();
  settleMetadata(target, metadata);
  RowConverter converter(in, target.layout);
  sink.begin(target, out);
  const size_t inRow = in.rowBytes(), outRow = target.rowBytes();
  // Strip height is kStripBytes divided by the wider of the input and output rows, clamped between
  // 1 and the image height. A row wider than kStripBytes therefore still gives strips of one row.
  const uint32_t strip = static_cast<uint32_t>(
      std::clamp<uint64_t>(kStripBytes / std::max(inRow, outRow), 1, in.height));
  // When the converter is the identity, rows go straight from the reader to the sink, so no
  // conversion buffer is needed.
  const size_t convertedBytes = converter.identity() ? 0 : outRow * strip;
  // A JPEG encoder takes no more than one thread: the decoder gets another, for the part
  // of its work it can do ahead, or else a strip ahead.
  const bool stripsAhead = threads > 1 && output == Format::Jpeg && !source.workAhead();
  // The caller's rowsInFlight hold already counts kRowsInFlightBytes. Only the excess of the
  // strips (doubled when read ahead) plus the conversion buffer is taken here.
  const uint64_t stripBytes = uint64_t{inRow} * strip * (stripsAhead ? 2 : 1) + convertedBytes;
  MemoryHold wideStrips(budget,
                        stripBytes > kRowsInFlightBytes ? stripBytes - kRowsInFlightBytes : 0);
  std::vector<uint8_t> converted(convertedBytes);
  StripReader strips(source, inRow, strip, stripsAhead);
  for (uint32_t y = 0; y < in.height; y += strip) {
    // The last strip may be short: for a height of 10 and strips of 4, the counts are 4, 4 and 2.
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
  // finish runs only after every row has been written; an exception before it leaves the caller's
  // AtomicOutput uncommitted.
  sink.finish();
}

bool takesQualityChoice(Format output) {
  return output == Format::Jpeg || output == Format::Webp || output == Format::Avif;
}

void convertFile(const std::string& inputPath, const std::string& outputPath, int jpgQuality,
                 Placement placement, unsigned threads, const QualityChoice& choice,
                 QualityTold* told, int inputFolderFd) {
  const Format output = outputFormatOf(outputPath);
  if (output == Format::None) failWrite(messages::kOutputFormatNotSupported);
  // Without `told`, neither choosing nor scoring happens. A format without a quality ignores the
  // choice.
  const bool choosing = told && choice.chooses() && takesQualityChoice(output);
  const bool scoring = told && choice.score && takesQualityChoice(output);

  MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
  // Counted first, so that a decoder holding its whole image learns at once whether
  // the rows that must flow beside it still fit.
  MemoryHold rowsInFlight(budget, kRowsInFlightBytes);
  InputFile file(inputPath, inputFolderFd);
  const Format input = inputFormat(file, inputPath);
  // The input's time is resolved here, before any output exists, so that the AtomicOutput can
  // stamp it.
  if (placement.keepInputTime) placement = placement.modified(file.modificationTime());
  if (choosing) {
    // Each output tried decodes the input again: memory stays at a few rows of it.
    encodeChoosingQuality(sourcesOfFile(inputPath, inputFolderFd), output, jpgQuality, outputPath, placement,
                          choice, *told, budget);
    return;
  }
  if (told) told->quality = jpgQuality;
  // When recompressJpeg returns true it has written the output itself. When it returns false, the
  // same open file goes through the general path below.
  if (input == Format::Jpeg && output == Format::Jpeg &&
      recompressJpeg(file, outputPath, jpgQuality, placement, budget)) {
  } else {
    std::unique_ptr<RowSource> source = openSource(file, input, output, budget);
    std::unique_ptr<RowSink> sink = makeWriter(output, jpgQuality, budget, threads);
    // The output is created only after the source and sink have opened, so a failure while reading
    // the header leaves no output. If pump throws, the uncommitted output is dropped.
    AtomicOutput out(outputPath, placement);
    pump(*source, *sink, output, out.stream(), budget, threads);
    out.commit();
  }
  // Scoring runs after the commit: it decodes the input again and reads back the file just
  // written, from the placement's folder.
  if (scoring) {
    told->similarity =
        scoreWrittenOutput(sourcesOfFile(inputPath, inputFolderFd), output, outputPath, placement.folderFd, budget);
    told->scored = true;
  }
}

// The input path is relative to the current folder. Png is passed only as the nominal output
// format the decoder is opened for.
void decodeFile(const std::string& inputPath) {
  MemoryBudget budget(kMaxHeldBytes, processMemoryPool());
  MemoryHold rowsInFlight(budget, kRowsInFlightBytes);
  InputFile file(inputPath);
  std::unique_ptr<RowSource> source =
      openSource(file, inputFormat(file, inputPath), Format::Png, budget);
  const ImageInfo& info = source->info();
  // A few rows at a time: nothing is written, so larger strips would only cost memory.
  const uint32_t strip = std::min<uint32_t>(info.height, 8);
  // Only the part of the eight-row strip beyond the rows-in-flight hold already taken is counted.
  MemoryHold wideStrip(budget, uint64_t{info.rowBytes()} * strip > kRowsInFlightBytes
                                   ? uint64_t{info.rowBytes()} * strip - kRowsInFlightBytes
                                   : 0);
  std::vector<uint8_t> rows(info.rowBytes() * strip);
  for (uint32_t y = 0; y < info.height; y += strip)
    source->readRows(rows.data(), info.rowBytes(), std::min(strip, info.height - y));
}

}  // namespace pixmorph
