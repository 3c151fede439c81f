#include "pipeline/strip_reader.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace pixmorph {

// Two buffers: the reader fills one while the caller uses the other.
struct StripReader::Ahead {
  std::unique_ptr<uint8_t[]> rows[2];
  std::mutex mutex;
  std::condition_variable changed;
  uint32_t filled = 0;     // strips read so far
  uint32_t consumed = 0;   // strips the caller is done with
  uint32_t handedOut = 0;  // strips handed to the caller (its own)
  bool stopping = false;
  std::exception_ptr failure;  // the source's, for the strip after those filled
  std::thread thread;
};

StripReader::StripReader(RowSource& source, size_t rowBytes, uint32_t strip, bool ahead)
    : source_(source),
      rowBytes_(rowBytes),
      strip_(std::max(strip, 1u)),
      height_(source.info().height) {
  const size_t stripBytes = rowBytes_ * strip_;
  if (ahead) {
    auto a = std::make_unique<Ahead>();
    a->rows[0] = std::make_unique<uint8_t[]>(stripBytes);
    a->rows[1] = std::make_unique<uint8_t[]>(stripBytes);
    try {
      a->thread = std::thread([this, s = a.get()] {
        for (uint32_t y = 0, n = 0; y < height_; y += rowsInStrip(y), ++n) {
          {
            std::unique_lock lock(s->mutex);
            s->changed.wait(lock, [&] { return s->stopping || n < s->consumed + 2; });
            if (s->stopping) return;
          }
          try {
            source_.readRows(s->rows[n % 2].get(), rowBytes_, rowsInStrip(y));
          } catch (...) {
            const std::lock_guard lock(s->mutex);
            s->failure = std::current_exception();
            s->changed.notify_all();
            return;
          }
          const std::lock_guard lock(s->mutex);
          s->filled = n + 1;
          s->changed.notify_all();
        }
      });
      ahead_ = std::move(a);
      return;
    } catch (const std::system_error&) {  // no thread to be had: read on the caller's
    }
  }
  rows_ = std::make_unique<uint8_t[]>(stripBytes);
}

StripReader::~StripReader() {
  if (!ahead_) return;
  {
    const std::lock_guard lock(ahead_->mutex);
    ahead_->stopping = true;
  }
  ahead_->changed.notify_all();
  ahead_->thread.join();
}

const uint8_t* StripReader::next() {
  const uint32_t count = rowsInStrip(nextRow_);
  nextRow_ += count;
  if (!ahead_) {
    source_.readRows(rows_.get(), rowBytes_, count);
    return rows_.get();
  }
  Ahead& a = *ahead_;
  std::unique_lock lock(a.mutex);
  // The strips before this one are done with: the reader may fill their buffer again.
  const uint32_t wanted = a.handedOut++;
  a.consumed = wanted;
  a.changed.notify_all();
  a.changed.wait(lock, [&] { return a.filled > wanted || a.failure; });
  if (a.filled <= wanted) std::rethrow_exception(a.failure);
  return a.rows[wanted % 2].get();
}

}  // namespace pixmorph
