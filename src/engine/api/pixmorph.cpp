// The C entry point: runs one conversion and turns its outcome into the message
// and side the caller reads. No exception leaves it.
#include "include/pixmorph.h"

#include "pipeline/convert.h"
#include "api/entry_guard.h"

extern "C" int32_t convert_graphics_file_2(const char* /*unused1*/, const char* input_path,
                                           const char* /*unused3*/, const char* output_path,
                                           int32_t /*unused5*/, int32_t jpg_quality,
                                           int32_t /*unused7*/, int32_t mode, char* message,
                                           int32_t* error_side) {
  using namespace pixmorph;
  if (!input_path || !*input_path)
    return reportFailure(message, error_side, 1, "No input file given");
  if (!output_path || !*output_path)
    return reportFailure(message, error_side, -1, "No output file given");
  return runGuarded(message, error_side, [&] {
    convertFile(input_path, output_path, jpg_quality, Placement::ofMode(mode));
  });
}
