// Choosing an output's quality by what comes of it: the lowest quality whose output looks
// at least as good as a target (its similarity score), the highest whose output fits a
// number of bytes, or both (the lowest reaching the target among those that fit).
//
// Both searches narrow a bracket of qualities known to fail and to pass, each step
// guessing where the boundary lies from the outputs at the bracket's ends and halving the
// bracket when a guess narrows it too little, so a search costs a handful of encodes. A
// search ends on a boundary: the quality chosen passes and the one next to it fails
// (or is out of range).
#pragma once

#include <cstdint>
#include <optional>

namespace pixmorph {

struct QualityGoal {
  int lowest = 1;     // the qualities the search may choose from
  int highest = 100;
  int target = 0;         // the score the output must reach; 0 for none
  uint64_t maxBytes = 0;  // what the output may weigh; 0 for no limit
};

// What an output at one quality came to.
struct QualityTrial {
  uint64_t bytes = 0;
  double similarity = 0;  // when scored
};

// The encodes a search asks for. Each output made is kept until dropped, so that the one
// chosen need not be made again.
class QualityTrials {
 public:
  virtual ~QualityTrials() = default;
  // Codes the image at `quality`, scored when `score`.
  virtual QualityTrial run(int quality, bool score) = 0;
  // The output at `quality` will not be chosen.
  virtual void drop(int quality) = 0;
};

struct QualitySearch {
  int quality = 0;  // the quality chosen, its output kept; 0 when nothing fits
  bool reachesTarget = false;
  uint64_t smallestBytes = 0;  // nothing fits: the output at the lowest quality
  int encodes = 0;
};

QualitySearch searchQuality(const QualityGoal& goal, QualityTrials& trials);

}  // namespace pixmorph
