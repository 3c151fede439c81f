#include "formats/png/banded_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/messages.h"

namespace pixmorph {
namespace {

constexpr size_t kWindowBytes = 32u << 10;
// zlib's own for windowBits 15 and memLevel 8: the window, the hash chains and the
// pending buffer, with room for its allocator's rounding.
constexpr uint64_t kDeflateStateBytes = 300u << 10;

struct Band {
  std::vector<uint8_t> input;  // the window before the band, then the band
  size_t windowBytes = 0;
  bool last = false;
  bool taken = false;
  bool done = false;
  int failure = Z_OK;  // zlib's code when compressing failed
  std::vector<uint8_t> output;
  uint32_t adler = 1;
  size_t dataBytes() const { return input.size() - windowBytes; }
};

// One thread's compressor, kept for every band it takes.
class BandCompressor {
 public:
  BandCompressor() = default;
  ~BandCompressor() {
    if (ready_) deflateEnd(&zs_);
  }
  BandCompressor(const BandCompressor&) = delete;
  BandCompressor& operator=(const BandCompressor&) = delete;

  void compress(Band& band, int level) {
    if (!ready_) {
      const int r = deflateInit2(&zs_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
      if (r != Z_OK) {
        band.failure = r;
        return;
      }
      ready_ = true;
    } else if (deflateReset(&zs_) != Z_OK) {
      band.failure = Z_STREAM_ERROR;
      return;
    }
    if (band.windowBytes && deflateSetDictionary(&zs_, band.input.data(),
                                                 static_cast<uInt>(band.windowBytes)) != Z_OK) {
      band.failure = Z_STREAM_ERROR;
      return;
    }
    const uint8_t* data = band.input.data() + band.windowBytes;
    const size_t length = band.dataBytes();
    band.adler = static_cast<uint32_t>(adler32_z(1, data, length));
    // Enough for any input: deflate's bound, and the empty stored block that ends a band.
    band.output.resize(deflateBound(&zs_, static_cast<uLong>(length)) + 16);
    zs_.next_in = const_cast<Bytef*>(data);
    zs_.avail_in = static_cast<uInt>(length);
    zs_.next_out = band.output.data();
    zs_.avail_out = static_cast<uInt>(band.output.size());
    const int r = deflate(&zs_, band.last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = band.last ? r == Z_STREAM_END : (r == Z_OK && zs_.avail_out != 0);
    if (!complete || zs_.avail_in != 0) {
      band.failure = r == Z_MEM_ERROR ? Z_MEM_ERROR : Z_STREAM_ERROR;
      return;
    }
    band.output.resize(band.output.size() - zs_.avail_out);
  }

 private:
  z_stream zs_{};
  bool ready_ = false;
};

// The zlib header for `level`, as zlib writes it: deflate with a 32 KiB window, the
// level's class, and the check bits.
void zlibHeader(int level, uint8_t out[2]) {
  const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (0x78u << 8) | (levelClass << 6);
  header += 31 - header % 31;
  out[0] = uint8_t(header >> 8);
  out[1] = uint8_t(header);
}

}  // namespace

struct BandedDeflate::Shared {
  Shared(int level, size_t bandBytes, Write write)
      : level(level), bandBytes(bandBytes), write(std::move(write)) {}

  // Workers: compress bands as they come, until told to stop.
  void work() {
    BandCompressor compressor;
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopping || untaken() != nullptr; });
      if (stopping) return;
      compressTaken(*untaken(), compressor, lock);
    }
  }

  Band* untaken() {
    for (auto& band : inFlight)
      if (!band->taken) return band.get();
    return nullptr;
  }

  // Called with the lock held; compresses without it.
  void compressTaken(Band& band, BandCompressor& compressor, std::unique_lock<std::mutex>& lock) {
    band.taken = true;
    lock.unlock();
    try {
      compressor.compress(band, level);
    } catch (const std::bad_alloc&) {  // no room for the band's compressed form
      band.failure = Z_MEM_ERROR;
    }
    lock.lock();
    band.done = true;
    changed.notify_all();
  }

  // Hands the finished bands at the front to `write`, in order.
  void writeDone(std::unique_lock<std::mutex>& lock) {
    while (!inFlight.empty() && inFlight.front()->done) {
      std::unique_ptr<Band> band = std::move(inFlight.front());
      inFlight.pop_front();
      if (band->failure != Z_OK) {
        if (band->failure == Z_MEM_ERROR) failWrite(messages::kOutOfMemory);
        failWrite("Cannot compress PNG data");
      }
      lock.unlock();
      write(band->output.data(), band->output.size());
      adler = static_cast<uint32_t>(adler32_combine64(adler, band->adler, band->dataBytes()));
      lock.lock();
    }
  }

  // Puts `band` in flight; waits (compressing a band itself meanwhile) while
  // too many are in flight.
  void submit(std::unique_ptr<Band> band, bool last) {
    band->last = last;
    std::unique_lock lock(mutex);
    inFlight.push_back(std::move(band));
    changed.notify_all();
    const size_t limit = last ? 0 : maxInFlight;
    for (;;) {
      writeDone(lock);
      if (inFlight.size() <= limit) break;
      if (Band* untakenBand = untaken()) {
        compressTaken(*untakenBand, callerCompressor, lock);
        continue;
      }
      changed.wait(lock);
    }
  }

  // A new band, primed with the last 32 KiB of the stream so far.
  std::unique_ptr<Band> nextBand(const Band* previous) const {
    auto band = std::make_unique<Band>();
    band->input.reserve(kWindowBytes + bandBytes);
    if (previous) {
      const size_t window = std::min(kWindowBytes, previous->input.size());
      band->input.assign(previous->input.end() - static_cast<std::ptrdiff_t>(window),
                         previous->input.end());
      band->windowBytes = window;
    }
    return band;
  }

  const int level;
  const size_t bandBytes;
  const Write write;
  size_t maxInFlight = 1;
  uint32_t adler = 1;
  bool headerWritten = false;
  std::unique_ptr<Band> current;  // being filled by the caller
  BandCompressor callerCompressor;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::unique_ptr<Band>> inFlight;  // in stream order
  bool stopping = false;
  std::vector<std::thread> workers;
};

BandedDeflate::BandedDeflate(int level, unsigned threads, size_t bandBytes, Write write)
    : shared_(std::make_unique<Shared>(level, std::max<size_t>(bandBytes, 1), std::move(write))) {
  threads = std::max(threads, 1u);
  shared_->maxInFlight = 2 * size_t{threads};
  shared_->current = shared_->nextBand(nullptr);
  for (unsigned i = 1; i < threads; ++i) {
    try {
      shared_->workers.emplace_back([s = shared_.get()] { s->work(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the caller's and those started do the work
    }
  }
}

BandedDeflate::~BandedDeflate() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  for (std::thread& worker : shared_->workers) worker.join();
}

uint64_t BandedDeflate::memoryFor(unsigned threads, size_t bandBytes) {
  threads = std::max(threads, 1u);
  // The band being filled and those in flight, each with its window and compressed form.
  const uint64_t band = kWindowBytes + 2 * uint64_t{bandBytes} + (1u << 10);
  return (2 * uint64_t{threads} + 1) * band + threads * kDeflateStateBytes;
}

void BandedDeflate::add(const uint8_t* data, size_t length) {
  Shared& s = *shared_;
  if (!s.headerWritten) {
    uint8_t header[2];
    zlibHeader(s.level, header);
    s.write(header, 2);
    s.headerWritten = true;
  }
  while (length > 0) {
    Band& band = *s.current;
    const size_t n = std::min(length, s.bandBytes - band.dataBytes());
    band.input.insert(band.input.end(), data, data + n);
    data += n;
    length -= n;
    if (band.dataBytes() == s.bandBytes) {
      std::unique_ptr<Band> next = s.nextBand(&band);
      s.submit(std::move(s.current), false);
      s.current = std::move(next);
    }
  }
}

void BandedDeflate::finish() {
  Shared& s = *shared_;
  add(nullptr, 0);  // the header, for an empty stream
  s.submit(std::move(s.current), true);
  uint8_t trailer[4] = {uint8_t(s.adler >> 24), uint8_t(s.adler >> 16), uint8_t(s.adler >> 8),
                        uint8_t(s.adler)};
  s.write(trailer, 4);
}

}  // namespace pixmorph
