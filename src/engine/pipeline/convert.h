// One conversion from an input file to an output file, formats from the input's
// content and the output's extension.
#pragma once

#include <string>

#include "output/atomic_output.h"
#include "pipeline/quality_choice.h"

namespace pixmorph {

// Throws ConvertError with the side and message to report. `threads`: how many threads
// the conversion may use, the caller's included. With a `choice`, the output's quality is
// chosen (jpgQuality the highest it may be) or its look scored, and `told` says what came
// of it; an output of a format without a quality ignores the choice. `inputPath` is
// relative to the folder `inputFolderFd` (one the caller holds; by default the current one).
void convertFile(const std::string& inputPath, const std::string& outputPath, int jpgQuality,
                 Placement placement, unsigned threads = 1, const QualityChoice& choice = {},
                 QualityTold* told = nullptr, int inputFolderFd = AT_FDCWD);

// Whether an output of this format has a quality to choose or a look to score.
bool takesQualityChoice(Format output);

// Reads and decodes the whole input (turned upright) without writing anything: the
// reading half of convertFile, for the fuzz targets. Throws ConvertError.
void decodeFile(const std::string& inputPath);

}  // namespace pixmorph
