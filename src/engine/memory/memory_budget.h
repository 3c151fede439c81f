// What a conversion holds in memory, counted against two limits: its own cap
// (kMaxHeldBytes, for everything it holds at once, the codecs' buffers included)
// and a pool shared by every conversion in the process, so that parallel
// conversions together never hold more than the pool.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pixmorph {

// Bytes shared by the conversions of a process, handed out like a counting
// semaphore. A request that does not fit waits until others give back enough; it
// is refused only when it can never be met: when the conversions holding the rest
// are all themselves waiting (each would wait for the others for ever).
class MemoryPool {
 public:
  explicit MemoryPool(uint64_t capacity) : capacity_(capacity) {}
  MemoryPool(const MemoryPool&) = delete;
  MemoryPool& operator=(const MemoryPool&) = delete;

  uint64_t capacity() const { return capacity_; }
  // `holding`: whether the caller already holds bytes of this pool. A `standing` holder
  // gives nothing back until other holders are done (an image held for the encodes made
  // from it): for the others it counts as waiting, so they never wait for it.
  bool acquire(uint64_t bytes, bool holding, bool standing = false);
  // `stillHolding`: whether the caller holds bytes of this pool after giving these back.
  void release(uint64_t bytes, bool stillHolding, bool standing = false);
  uint64_t inUse() const;

 private:
  const uint64_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  uint64_t used_ = 0;
  unsigned holders_ = 0;         // conversions holding bytes
  unsigned waitingHolders_ = 0;  // of those, the ones waiting for more
};

// The pool of this process: a quarter of physical memory, but never less than one
// conversion's cap, so that whatever one conversion may hold it can hold alone.
MemoryPool& processMemoryPool();

// One conversion's account.
class MemoryBudget {
 public:
  enum class Kind {
    Working,   // gives back as it goes
    Standing,  // holds an image for others and gives back only at its end (see MemoryPool)
  };
  MemoryBudget(uint64_t cap, MemoryPool& pool, Kind kind = Kind::Working)
      : cap_(cap), pool_(pool), standing_(kind == Kind::Standing) {}
  ~MemoryBudget();
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Counts `bytes` more as held: fails with "Image too large" when the conversion
  // would pass its cap, waits while the pool is short, and fails with "Not enough
  // memory" when the pool can never give it.
  void take(uint64_t bytes);
  // As take(), but returns false instead of failing at the cap (for holdings that
  // have a cheaper way round, such as optimised Huffman tables).
  bool tryTake(uint64_t bytes);
  void giveBack(uint64_t bytes);

  uint64_t held() const { return held_; }
  uint64_t room() const { return cap_ - held_; }

 private:
  const uint64_t cap_;
  MemoryPool& pool_;
  const bool standing_;
  uint64_t held_ = 0;
};

// Bytes counted in a budget for as long as this object lives.
class MemoryHold {
 public:
  MemoryHold() = default;
  MemoryHold(MemoryBudget& budget, uint64_t bytes) : budget_(&budget), bytes_(bytes) {
    budget.take(bytes);
  }
  ~MemoryHold() { reset(); }
  MemoryHold(MemoryHold&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
    other.budget_ = nullptr;
  }
  MemoryHold& operator=(MemoryHold&& other) noexcept {
    if (this != &other) {
      reset();
      budget_ = other.budget_;
      bytes_ = other.bytes_;
      other.budget_ = nullptr;
    }
    return *this;
  }
  // Takes over bytes already taken from `budget` with tryTake().
  static MemoryHold adopt(MemoryBudget& budget, uint64_t bytes) {
    MemoryHold hold;
    hold.budget_ = &budget;
    hold.bytes_ = bytes;
    return hold;
  }
  void reset() {
    if (budget_) budget_->giveBack(bytes_);
    budget_ = nullptr;
  }

 private:
  MemoryBudget* budget_ = nullptr;
  uint64_t bytes_ = 0;
};

}  // namespace pixmorph
