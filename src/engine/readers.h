// One decoder per input format. Each reads its header (checking every size against
// the file length and the pixel limit) and returns a source of rows.
#pragma once

#include <memory>

#include "input_file.h"
#include "row_source.h"

namespace pixmorph {

std::unique_ptr<RowSource> openBmp(InputFile& file);
std::unique_ptr<RowSource> openPng(InputFile& file);
// `bgr`: colour rows in blue-green-red order (what BMP stores) instead of RGB.
std::unique_ptr<RowSource> openJpeg(InputFile& file, bool bgr = false);
std::unique_ptr<RowSource> openGif(InputFile& file);

}  // namespace pixmorph
