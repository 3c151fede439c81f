// pixmorph-convert INPUT OUTPUT [QUALITY]: one engine call, for scripts and
// benchmarks. Prints the message and then the side; exits 0 only on success
// ("No Error") and 1 otherwise, a wrong command line included.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixmorph.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT [QUALITY]\n", argv[0]);
    return 1;
  }
  int quality = 75;
  if (argc == 4) {
    char* end = nullptr;
    long q = std::strtol(argv[3], &end, 10);
    if (!end || *end != '\0' || q < 1 || q > 100) {
      std::fprintf(stderr, "QUALITY must be a whole number from 1 to 100\n");
      return 1;
    }
    quality = static_cast<int>(q);
  }
  // Past the file-size limit a write fails with EFBIG, reported as a write error,
  // instead of the signal ending the process with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);
  char message[PIXMORPH_MESSAGE_CAPACITY] = {};
  int32_t side = 0;
  int32_t n = convert_graphics_file_2("", argv[1], "", argv[2], 0, quality, 0, 0, message, &side);
  std::printf("%.*s\n%d\n", static_cast<int>(n), message, static_cast<int>(side));
  return std::strcmp(message, "No Error") == 0 ? 0 : 1;
}
