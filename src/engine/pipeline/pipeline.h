// The pieces of a conversion that a whole-file conversion and an image decoded once
// for several outputs share: the formats, the decoder and encoder of each, and the
// loop that moves rows from one to the other.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "formats/formats.h"
#include "input/input_file.h"
#include "memory/memory_budget.h"
#include "rows/row_sink.h"
#include "rows/row_source.h"
#include "pipeline/metadata_policy.h"

namespace pixmorph {

// The output format named by a path's extension (in any case), or None.
Format outputFormatOf(const std::string& outputPath);

// The input's format from its content; content that is none of ours is refused (read
// side) with the message its extension calls for.
Format inputFormat(InputFile& file, const std::string& inputPath);

// The input's decoder, turned upright. A JPEG decoder gives BMP's byte order when
// that is the output.
std::unique_ptr<RowSource> openSource(InputFile& file, Format input, Format output,
                                      MemoryBudget& budget);

// `threads`: how many threads the encoder may use, the caller's included.
std::unique_ptr<RowSink> makeWriter(Format format, int quality, MemoryBudget& budget,
                                    unsigned threads);

// Moves every row of `source` through the layout `sink` wants into `out`, on up to
// `threads` threads (the caller's included), with what `metadata` keeps of the input's
// metadata.
void pump(RowSource& source, RowSink& sink, Format output, FILE* out, MemoryBudget& budget,
          unsigned threads, MetadataPolicy metadata = MetadataPolicy::Keep);

}  // namespace pixmorph
