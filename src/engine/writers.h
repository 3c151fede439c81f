// One encoder per output format.
#pragma once

#include <memory>

#include "row_sink.h"

namespace pixmorph {

std::unique_ptr<RowSink> makeBmpWriter();
std::unique_ptr<RowSink> makePngWriter();
std::unique_ptr<RowSink> makeJpegWriter(int quality);

}  // namespace pixmorph
