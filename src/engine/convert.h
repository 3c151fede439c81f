// One conversion from an input file to an output file, formats from the input's
// content and the output's extension.
#pragma once

#include <string>

#include "atomic_output.h"

namespace pixmorph {

// Throws ConvertError with the side and message to report.
void convertFile(const std::string& inputPath, const std::string& outputPath, int jpgQuality,
                 Placement placement);

}  // namespace pixmorph
