// One conversion from an input file to an output file, formats from the input's
// content and the output's extension.
#pragma once

#include <string>

#include "atomic_output.h"

namespace pixmorph {

// Throws ConvertError with the side and message to report. `threads`: how many threads
// the conversion may use, the caller's included.
void convertFile(const std::string& inputPath, const std::string& outputPath, int jpgQuality,
                 Placement placement, unsigned threads = 1);

// Reads and decodes the whole input (turned upright) without writing anything: the
// reading half of convertFile, for the fuzz targets. Throws ConvertError.
void decodeFile(const std::string& inputPath);

}  // namespace pixmorph
