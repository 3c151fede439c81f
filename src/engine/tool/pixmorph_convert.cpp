// pixmorph-convert [--threads N] INPUT OUTPUT [QUALITY]: one engine call, for scripts
// and benchmarks. Prints the message and then the side; exits 0 only on success
// ("No Error") and 1 otherwise, a wrong command line included. With --threads the
// conversion may use N threads (default 1, as convert_graphics_file_2). --help and
// --version answer on standard output with status 0.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "include/pixmorph.h"
#include "api/pixmorph_internal.h"

namespace {

// The JPG quality range and default of the program's windows and command line.
constexpr long kMinQuality = 10;
constexpr long kMaxQuality = 100;
constexpr long kDefaultQuality = 80;

bool parseWhole(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end && end != text && *end == '\0' && *value >= low && *value <= high;
}

void PrintUsage(std::FILE* stream) {
  std::fprintf(stream,
               "usage: pixmorph-convert [--threads N] INPUT OUTPUT [QUALITY]\n"
               "       pixmorph-convert --help | --version\n"
               "Converts INPUT (BMP, PNG, JPG, GIF, WebP, AVIF, TIFF or HEIC/HEIF, told from its\n"
               "content) to OUTPUT, whose extension (bmp, png, jpg, jpeg, webp, avif, tif, tiff)\n"
               "gives the format. QUALITY is the quality of JPG, WebP and AVIF outputs,\n"
               "from %ld to %ld (default %ld). --threads lets the conversion use N threads\n"
               "(1 to 64, default 1).\n",
               kMinQuality, kMaxQuality, kDefaultQuality);
}

bool Is(const char* arg, const char* longName, const char* shortName) {
  return std::strcmp(arg, longName) == 0 || std::strcmp(arg, shortName) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && Is(argv[1], "--help", "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc == 2 && Is(argv[1], "--version", "-V")) {
    std::printf("pixmorph-convert (Pantoglyph) %s\n", PTGX_VERSION);
    return 0;
  }
  long threads = 1;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
    if (!parseWhole(argv[2], 1, 64, &threads)) {
      std::fprintf(stderr, "pixmorph-convert: --threads must be a whole number from 1 to 64\n");
      return 1;
    }
    first = 3;
  }
  const int args = argc - first;
  if (args < 2 || args > 3) {
    std::fprintf(stderr, "pixmorph-convert: expected [--threads N] INPUT OUTPUT [QUALITY]\n");
    PrintUsage(stderr);
    return 1;
  }
  long quality = kDefaultQuality;
  if (args == 3 && !parseWhole(argv[first + 2], kMinQuality, kMaxQuality, &quality)) {
    std::fprintf(stderr, "pixmorph-convert: QUALITY must be a whole number from %ld to %ld\n",
                 kMinQuality, kMaxQuality);
    return 1;
  }
  // Past the file-size limit a write fails with EFBIG, reported as a write error,
  // instead of the signal ending the process with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);
  const char* input = argv[first];
  const char* output = argv[first + 1];
  char message[PIXMORPH_MESSAGE_CAPACITY] = {};
  int32_t side = 0;
  const int32_t n =
      threads == 1 ? convert_graphics_file_2("", input, "", output, 0,
                                             static_cast<int32_t>(quality), 0, 0, message, &side)
                   : pixmorph_internal_convert(input, output, static_cast<int32_t>(quality), 0,
                                               static_cast<int32_t>(threads), message, &side);
  std::printf("%.*s\n%d\n", static_cast<int>(n), message, static_cast<int>(side));
  return std::strcmp(message, PIXMORPH_MESSAGE_NO_ERROR) == 0 ? 0 : 1;
}
