// pixmorph-convert [--threads N] INPUT OUTPUT [QUALITY]: one engine call, for scripts
// and benchmarks. Prints the message and then the side; exits 0 only on success
// ("No Error") and 1 otherwise, a wrong command line included. With --threads the
// conversion may use N threads (default 1, as convert_graphics_file_2).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pixmorph.h"
#include "pixmorph_internal.h"

namespace {

bool parseWhole(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end && end != text && *end == '\0' && *value >= low && *value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  long threads = 1;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
    if (!parseWhole(argv[2], 1, 64, &threads)) {
      std::fprintf(stderr, "--threads must be a whole number from 1 to 64\n");
      return 1;
    }
    first = 3;
  }
  const int args = argc - first;
  if (args < 2 || args > 3) {
    std::fprintf(stderr, "usage: %s [--threads N] INPUT OUTPUT [QUALITY]\n", argv[0]);
    return 1;
  }
  long quality = 75;
  if (args == 3 && !parseWhole(argv[first + 2], 1, 100, &quality)) {
    std::fprintf(stderr, "QUALITY must be a whole number from 1 to 100\n");
    return 1;
  }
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
  return std::strcmp(message, "No Error") == 0 ? 0 : 1;
}
