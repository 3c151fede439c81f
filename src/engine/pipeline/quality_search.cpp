#include "pipeline/quality_search.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace pixmorph {
namespace {

// One end of a bracket: a quality, and what its output came to when it was made (the
// ends outside the range never are).
struct End {
  int quality;
  std::optional<double> value;
};

// The next quality inside (low, high): where the values at the ends, taken as a straight
// line, reach `goal`; the middle when an end has no value, or when the last step left
// more than half the bracket (so the search never crawls along a curve).
int nextQuality(const End& low, const End& high, double goal, bool halve) {
  const int middle = low.quality + (high.quality - low.quality) / 2;
  if (halve || !low.value || !high.value || *high.value == *low.value) return middle;
  const double at = low.quality + (goal - *low.value) / (*high.value - *low.value) *
                                      (high.quality - low.quality);
  if (!std::isfinite(at)) return middle;
  return std::clamp(static_cast<int>(std::lround(at)), low.quality + 1, high.quality - 1);
}

class Search {
 public:
  Search(QualityTrials& trials) : trials_(trials) {}

  QualityTrial run(int quality, bool score) {
    const auto known = made_.find(quality);
    if (known != made_.end() && (!score || scored_.count(quality))) return known->second;
    const QualityTrial trial = trials_.run(quality, score);
    if (known == made_.end()) ++encodes_;
    made_[quality] = trial;
    if (score) scored_.insert(quality);
    kept_.insert(quality);
    return trial;
  }
  void drop(int quality) {
    if (kept_.erase(quality)) trials_.drop(quality);
  }
  void keepOnly(int quality) {
    for (const int q : std::set<int>(kept_))
      if (q != quality) drop(q);
  }
  int encodes() const { return encodes_; }

 private:
  QualityTrials& trials_;
  std::map<int, QualityTrial> made_;
  std::set<int> scored_;
  std::set<int> kept_;
  int encodes_ = 0;
};

// The highest quality in [lowest, highest] whose output fits in `maxBytes`; lowest - 1
// when none does, with the bytes of the output at `lowest` in `smallest`.
int highestThatFits(const QualityGoal& goal, Search& search, uint64_t& smallest) {
  // Sizes grow about exponentially with quality: guess along their logarithm.
  const double limit = std::log(static_cast<double>(goal.maxBytes));
  End fits{goal.lowest - 1, std::nullopt};
  End tooBig{goal.highest + 1, std::nullopt};
  bool halve = false;
  bool first = true;
  while (tooBig.quality - fits.quality > 1) {
    // A limit is often loose: the highest quality is tried first.
    const int quality = first ? goal.highest : nextQuality(fits, tooBig, limit, halve);
    first = false;
    const int before = tooBig.quality - fits.quality;
    const QualityTrial trial = search.run(quality, false);
    const double value = std::log(static_cast<double>(std::max<uint64_t>(trial.bytes, 1)));
    if (trial.bytes <= goal.maxBytes) {
      search.drop(fits.quality);
      fits = {quality, value};
    } else {
      search.drop(quality);
      tooBig = {quality, value};
      smallest = trial.bytes;
    }
    halve = (tooBig.quality - fits.quality) * 2 > before;
  }
  return fits.quality;
}

// The lowest quality in [lowest, highest] whose output scores at least `target`;
// highest + 1 when none does. The output at `highest` is kept either way.
int lowestThatLooksGood(const QualityGoal& goal, int highest, Search& search) {
  End fails{goal.lowest - 1, std::nullopt};
  End passes{highest + 1, std::nullopt};
  bool halve = false;
  bool first = true;
  while (passes.quality - fails.quality > 1) {
    // Coders' quality scales roughly follow the score's at first sight.
    const int quality = first ? std::clamp(goal.target, fails.quality + 1, passes.quality - 1)
                              : nextQuality(fails, passes, goal.target, halve);
    first = false;
    const int before = passes.quality - fails.quality;
    const QualityTrial trial = search.run(quality, true);
    if (trial.similarity >= goal.target) {
      if (passes.quality != highest) search.drop(passes.quality);
      passes = {quality, trial.similarity};
    } else {
      if (quality != highest) search.drop(quality);
      fails = {quality, trial.similarity};
    }
    halve = (passes.quality - fails.quality) * 2 > before;
  }
  return passes.quality;
}

}  // namespace

QualitySearch searchQuality(const QualityGoal& goal, QualityTrials& trials) {
  Search search(trials);
  QualitySearch result;
  int highest = goal.highest;
  if (goal.maxBytes > 0) {
    highest = highestThatFits(goal, search, result.smallestBytes);
    if (highest < goal.lowest) {
      search.keepOnly(0);
      result.encodes = search.encodes();
      return result;
    }
  }
  result.quality = highest;
  if (goal.target > 0) {
    const int lowest = lowestThatLooksGood(goal, highest, search);
    result.reachesTarget = lowest <= highest;
    result.quality = std::min(lowest, highest);
  }
  search.run(result.quality, goal.target > 0);  // made already, unless the range is one quality
  search.keepOnly(result.quality);
  result.encodes = search.encodes();
  return result;
}

}  // namespace pixmorph
