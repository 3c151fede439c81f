#pragma once

#include <cstdint>
#include <vector>

// A small, well-formed ICC v2 RGB display profile whose bytes are recognisable in an
// output file (its description names this project).
std::vector<uint8_t> make_test_icc_profile();
