// The internal entry points: an input decoded once for several outputs.
#include "api/pixmorph_internal.h"

#include <algorithm>
#include <memory>
#include <string>

#include <fcntl.h>

#include "pipeline/convert.h"
#include "pipeline/decoded_image.h"
#include "api/entry_guard.h"

// The handle behind the C type. An absent or empty path reaches the image as "", and inputGiven
// lets every entry refuse such a handle with "No input file given" instead of working on it.
struct pixmorph_decoded {
  explicit pixmorph_decoded(const char* inputPath)
      : inputGiven(inputPath && *inputPath), image(inputGiven ? inputPath : "") {}
  // Declared before image, so it is initialised first and image's initializer can read it;
  // swapping the two members would read it uninitialised.
  bool inputGiven;
  pixmorph::DecodedImage image;
};

namespace {

// The encodes of a decoded input have no input file whose time they could keep.
pixmorph::Placement placementOf(int32_t mode) {
  // Only that bit is cleared; every other mode bit reaches Placement::ofMode unchanged.
  return pixmorph::Placement::ofMode(mode & ~PIXMORPH_MODE_KEEP_INPUT_TIME);
}

// Shared by decode and open: decodeAll chooses whether all rows are decoded now or left for
// pixmorph_internal_finish_decoding or the first encode.
pixmorph_decoded* openInput(const char* input_path, bool decodeAll, char* message,
                            int32_t* error_side) {
  using namespace pixmorph;
  pixmorph_decoded* decoded = nullptr;
  // runGuarded fills message and error_side; its count is dropped because the caller gets the
  // handle instead.
  runGuarded(message, error_side, [&] {
    auto made = std::make_unique<pixmorph_decoded>(input_path);
    // The throw leaves made to free the handle, so decoded stays null and the caller gets null
    // with this message.
    if (!made->inputGiven) failRead("No input file given");
    if (decodeAll) made->image.finishDecoding();
    // The failure is read while made still owns the handle, and rethrown only after release, so a
    // failed decoding still hands back the handle, which keeps the failure, while message reports
    // it now.
    const std::exception_ptr failure = made->image.failure();
    // Releasing before the rethrow matters: rethrown first, the unique_ptr would free the handle
    // on the way out.
    decoded = made.release();  // owned by the caller until pixmorph_internal_release
    if (failure) std::rethrow_exception(failure);
  });
  return decoded;
}

}  // namespace

extern "C" pixmorph_decoded* pixmorph_internal_decode(const char* input_path, char* message,
                                                      int32_t* error_side) {
  // Every row is decoded here, before any encode starts.
  return openInput(input_path, true, message, error_side);
}

extern "C" pixmorph_decoded* pixmorph_internal_open(const char* input_path, char* message,
                                                    int32_t* error_side) {
  // Only opened here: rows are decoded later by finish_decoding or the first encode.
  return openInput(input_path, false, message, error_side);
}

extern "C" int32_t pixmorph_internal_finish_decoding(const pixmorph_decoded* decoded, char* message,
                                                     int32_t* error_side) {
  using namespace pixmorph;
  // Refused before the image is touched, on the read side like a missing input.
  if (!decoded || !decoded->inputGiven)
    return reportFailure(message, error_side, 1, "No input file given");
  return runGuarded(message, error_side, [&] {
    decoded->image.finishDecoding();
    // The stored failure is rethrown so that message tells how the whole decoding went, not just
    // this call.
    if (const std::exception_ptr failure = decoded->image.failure())
      std::rethrow_exception(failure);
  });
}

extern "C" int32_t pixmorph_internal_encode(const pixmorph_decoded* decoded,
                                            const char* output_path, int32_t jpg_quality,
                                            int32_t mode, char* message, int32_t* error_side) {
  // AT_FDCWD takes output_path relative to the current folder, as a plain path would be.
  return pixmorph_internal_encode_at(decoded, AT_FDCWD, output_path, jpg_quality, mode, message,
                                     error_side);
}

extern "C" int32_t pixmorph_internal_encode_at(const pixmorph_decoded* decoded,
                                               int output_folder_fd, const char* output_name,
                                               int32_t jpg_quality, int32_t mode, char* message,
                                               int32_t* error_side) {
  using namespace pixmorph;
  // The input is checked first, so a missing input (side 1) is reported even when the output name
  // is missing too.
  if (!decoded || !decoded->inputGiven)
    return reportFailure(message, error_side, 1, "No input file given");
  if (!output_name || !*output_name)
    return reportFailure(message, error_side, -1, "No output file given");
  return runGuarded(message, error_side, [&] {
    // in() swaps in the caller's folder and keeps the rule that mode chose.
    decoded->image.encode(output_name, jpg_quality, placementOf(mode).in(output_folder_fd));
  });
}

// Unlike the encodes, mode keeps its keep-input-time bit here, since there is an input file.
extern "C" int32_t pixmorph_internal_convert_at(const char* input_path, int output_folder_fd,
                                                const char* output_name, int32_t jpg_quality,
                                                int32_t mode, int32_t threads, char* message,
                                                int32_t* error_side) {
  using namespace pixmorph;
  if (!input_path || !*input_path)
    return reportFailure(message, error_side, 1, "No input file given");
  if (!output_name || !*output_name)
    return reportFailure(message, error_side, -1, "No output file given");
  // More threads than this only wait for each other.
  constexpr int32_t kMostThreads = 64;
  return runGuarded(message, error_side, [&] {
    // Threads are clamped to 1..64: 0 or -3 runs on the calling thread alone, 200 becomes 64.
    convertFile(input_path, output_name, jpg_quality,
                pixmorph::Placement::ofMode(mode).in(output_folder_fd),
                static_cast<unsigned>(std::clamp<int32_t>(threads, 1, kMostThreads)));
  });
}

extern "C" int32_t pixmorph_internal_convert_from_at(int input_folder_fd, const char* input_name,
                                                     int output_folder_fd, const char* output_name,
                                                     int32_t jpg_quality, int32_t mode,
                                                     int32_t threads, char* message,
                                                     int32_t* error_side) {
  using namespace pixmorph;
  if (!input_name || !*input_name)
    return reportFailure(message, error_side, 1, "No input file given");
  if (!output_name || !*output_name)
    return reportFailure(message, error_side, -1, "No output file given");
  constexpr int32_t kMostThreads = 64;
  return runGuarded(message, error_side, [&] {
    // {} and nullptr fill the parameters between the thread count and input_folder_fd, which is
    // passed last.
    convertFile(input_name, output_name, jpg_quality,
                pixmorph::Placement::ofMode(mode).in(output_folder_fd),
                static_cast<unsigned>(std::clamp<int32_t>(threads, 1, kMostThreads)), {}, nullptr,
                input_folder_fd);
  });
}

// The unique_ptr deletes the handle as it goes out of scope; a null handle deletes nothing.
extern "C" void pixmorph_internal_release(pixmorph_decoded* decoded) {
  std::unique_ptr<pixmorph_decoded> owned(decoded);
}

extern "C" int32_t pixmorph_internal_convert(const char* input_path, const char* output_path,
                                             int32_t jpg_quality, int32_t mode, int32_t threads,
                                             char* message, int32_t* error_side) {
  using namespace pixmorph;
  if (!input_path || !*input_path)
    return reportFailure(message, error_side, 1, "No input file given");
  if (!output_path || !*output_path)
    return reportFailure(message, error_side, -1, "No output file given");
  // More threads than this only wait for each other.
  constexpr int32_t kMostThreads = 64;
  return runGuarded(message, error_side, [&] {
    // The output folder is left to Placement::ofMode's placement, with no folder descriptor set
    // here.
    convertFile(input_path, output_path, jpg_quality, Placement::ofMode(mode),
                static_cast<unsigned>(std::clamp<int32_t>(threads, 1, kMostThreads)));
  });
}
