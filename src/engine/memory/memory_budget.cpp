/*
 * Keeps the shared pool as a counter under a mutex, with waiters asleep on a condition variable,
 * and builds each conversion's budget on top of it. tryTake checks the conversion's own cap before
 * asking the pool. giveBack tells the pool whether bytes are still held, which keeps its holder
 * count right.
 */
#include "memory/memory_budget.h"

#include <unistd.h>

#include <algorithm>

#include "base/error.h"
#include "base/messages.h"
#include "base/size_limits.h"

namespace pixmorph {

bool MemoryPool::acquire(uint64_t bytes, bool holding, bool standing) {
  if (bytes == 0) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (bytes <= capacity_ - used_) {
      used_ += bytes;
      if (!holding) {
        ++holders_;
        if (standing) ++waitingHolders_;
      }
      return true;
    }
    // Only others can give back what is missing, and only those not waiting will. A
    // standing holder counts as waiting from its first byte on.
    const unsigned others = holders_ - (holding ? 1u : 0u);
    const unsigned othersWaiting = waitingHolders_ - (holding && standing ? 1u : 0u);
    // Example: two holders, one of them waiting; when the other asks, others is 1 and
    // othersWaiting is 1, so it returns false rather than both waiting for ever.
    if (othersWaiting >= others) return false;
    // A working holder counts as waiting only while asleep, while a standing one is counted for
    // its whole hold.
    const bool counted = holding && !standing;
    if (counted) ++waitingHolders_;
    released_.wait(lock);
    if (counted) --waitingHolders_;
  }
}

void MemoryPool::release(uint64_t bytes, bool stillHolding, bool standing) {
  if (bytes == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    used_ -= bytes;
    if (!stillHolding) {
      --holders_;
      if (standing) --waitingHolders_;
    }
  }
  released_.notify_all();
}

uint64_t MemoryPool::inUse() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return used_;
}

MemoryPool& processMemoryPool() {
  static MemoryPool pool([] {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const uint64_t physical = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
    // When physical memory cannot be read, physical is zero and the pool falls back to the cap.
    return std::max<uint64_t>(physical / 4, kMaxHeldBytes);
  }());
  return pool;
}

MemoryBudget::~MemoryBudget() {
  if (held_) pool_.release(held_, false, standing_);
}

bool MemoryBudget::tryTake(uint64_t bytes) {
  if (bytes > cap_ - held_) return false;
  if (!pool_.acquire(bytes, held_ != 0, standing_)) failRead(messages::kOutOfMemory);
  held_ += bytes;
  return true;
}

void MemoryBudget::take(uint64_t bytes) {
  if (!tryTake(bytes)) failRead(messages::kTooLarge);
}

void MemoryBudget::giveBack(uint64_t bytes) {
  // Clamped so that giving back more than is held cannot wrap held_ below zero.
  bytes = std::min(bytes, held_);
  held_ -= bytes;
  pool_.release(bytes, held_ != 0, standing_);
}

}  // namespace pixmorph
