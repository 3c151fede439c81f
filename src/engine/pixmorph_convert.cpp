// pixmorph-convert INPUT OUTPUT [QUALITY]: one engine call, for scripts and
// benchmarks. Prints the message and then the side; exits 0 only on success
// ("No Error") and 1 otherwise, a wrong command line included. --help and
// --version answer on standard output with status 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixmorph.h"

namespace {

// The JPG quality range and default of the program's windows and command line.
constexpr long kMinQuality = 10;
constexpr long kMaxQuality = 100;
constexpr int kDefaultQuality = 80;

void PrintUsage(std::FILE* stream) {
  std::fprintf(stream,
               "usage: pixmorph-convert INPUT OUTPUT [QUALITY]\n"
               "       pixmorph-convert --help | --version\n"
               "Converts INPUT (BMP, PNG, JPG or GIF, told from its content) to OUTPUT, whose\n"
               "extension (bmp, png, jpg, jpeg) gives the format. QUALITY is the JPG quality\n"
               "from %ld to %ld (default %d).\n",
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
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "pixmorph-convert: expected INPUT OUTPUT [QUALITY]\n");
    PrintUsage(stderr);
    return 1;
  }
  int quality = kDefaultQuality;
  if (argc == 4) {
    char* end = nullptr;
    long q = std::strtol(argv[3], &end, 10);
    if (!end || end == argv[3] || *end != '\0' || q < kMinQuality || q > kMaxQuality) {
      std::fprintf(stderr, "pixmorph-convert: QUALITY must be a whole number from %ld to %ld\n",
                   kMinQuality, kMaxQuality);
      return 1;
    }
    quality = static_cast<int>(q);
  }
  char message[PIXMORPH_MESSAGE_CAPACITY] = {};
  int32_t side = 0;
  int32_t n = convert_graphics_file_2("", argv[1], "", argv[2], 0, quality, 0, 0, message, &side);
  std::printf("%.*s\n%d\n", static_cast<int>(n), message, static_cast<int>(side));
  return std::strcmp(message, "No Error") == 0 ? 0 : 1;
}
