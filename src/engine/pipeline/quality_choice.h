// An output whose quality the engine chooses (the lowest that looks good enough, the
// highest that fits a size), or whose look it reports: the output is decoded again right
// after it is coded and compared with the pixels its encoder was given.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "output/atomic_output.h"
#include "formats/formats.h"
#include "memory/memory_budget.h"
#include "rows/row_source.h"

namespace pixmorph {

struct QualityChoice {
  bool score = false;     // report the similarity of the output
  int target = 0;         // choose the lowest quality whose output scores at least this
  uint64_t maxBytes = 0;  // choose the highest quality whose output fits in this many bytes
  int lowest = 1;         // the lowest quality a choice may make

  bool chooses() const { return target > 0 || maxBytes > 0; }
};

// What became of it.
struct QualityTold {
  int quality = 0;  // the quality written
  bool scored = false;
  double similarity = 0;
  uint64_t smallestBytes = 0;  // nothing fitted: the output at the lowest quality
  int encodes = 0;             // outputs coded to choose
};

// The input's rows, upright, from the top, each time one is asked for.
using SourceMaker = std::function<std::unique_ptr<RowSource>(MemoryBudget& budget)>;

// The input file (relative to the folder `folderFd`) decoded again for each source.
SourceMaker sourcesOfFile(const std::string& inputPath, int folderFd = AT_FDCWD);

// Writes outputPath from the input, its quality chosen as `choice` asks, at most
// `highest`. Each output tried is coded in memory and kept only while it may still be
// chosen; the one chosen is written. When nothing fits, writes nothing and fails (write
// side) saying how small the output could be made. Throws ConvertError.
void encodeChoosingQuality(const SourceMaker& input, Format output, int highest,
                           const std::string& outputPath, Placement placement,
                           const QualityChoice& choice, QualityTold& told, MemoryBudget& budget);

// The similarity of the output written at outputPath (relative to folderFd) to the input,
// as its encoder was given it. Throws ConvertError.
double scoreWrittenOutput(const SourceMaker& input, Format output, const std::string& outputPath,
                          int folderFd, MemoryBudget& budget);

}  // namespace pixmorph
