// The C entry point: runs one conversion and turns its outcome into the message
// and side the caller reads. No exception leaves it.
#include "pixmorph.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "convert.h"
#include "error.h"
#include "messages.h"

namespace {

// Copies at most PIXMORPH_MESSAGE_CAPACITY - 1 bytes plus a NUL, so a buffer must hold that
// capacity. Returns the bytes copied, not the text's length, and 0 without writing when buffer is
// null.
int32_t putMessage(char* buffer, const std::string& text) {
  if (!buffer) return 0;
  const size_t n = std::min<size_t>(text.size(), PIXMORPH_MESSAGE_CAPACITY - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}

// The side is written only when the caller gave a place for it.
int32_t report(char* message, int32_t* errorSide, int side, const std::string& text) {
  if (errorSide) *errorSide = side;
  return putMessage(message, text);
}

}  // namespace

extern "C" int32_t convert_graphics_file_2(const char* /*unused1*/, const char* input_path,
                                           const char* /*unused3*/, const char* output_path,
                                           int32_t /*unused5*/, int32_t jpg_quality,
                                           int32_t /*unused7*/, int32_t mode, char* message,
                                           int32_t* error_side) {
  using namespace pixmorph;
  try {
    // A missing or empty input is reported on side 1, a missing or empty output on side -1.
    if (!input_path || !*input_path) return report(message, error_side, 1, "No input file given");
    if (!output_path || !*output_path)
      return report(message, error_side, -1, "No output file given");
    // Only the NO_REPLACE bit of mode is read.
    convertFile(input_path, output_path, jpg_quality,
                (mode & PIXMORPH_MODE_NO_REPLACE) ? Placement::NoReplace : Placement::Replace);
    // On success error_side is not written.
    return putMessage(message, messages::kNoError);
  } catch (const ConvertError& e) {
    return report(message, error_side, static_cast<int>(e.side()), e.message());
  } catch (const std::bad_alloc&) {
    return report(message, error_side, 1, messages::kOutOfMemory);
  } catch (const std::exception& e) {
    return report(message, error_side, 1, std::string("Internal error: ") + e.what());
  } catch (...) {
    return report(message, error_side, 1, "Internal error");
  }
}
