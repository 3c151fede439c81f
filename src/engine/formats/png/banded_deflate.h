// One zlib stream compressed in bands on several threads, the way pigz does it: each
// band is a raw deflate stream primed with the 32 KiB before it and ended on a byte
// boundary (by an empty stored block), so the bands join into one stream whose
// Adler-32 is combined from theirs. The stream decodes as any other; it is a few
// bytes a band larger than one compressed in a single piece at the same level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace pixmorph {

class BandedDeflate {
 public:
  using Write = std::function<void(const uint8_t* data, size_t length)>;

  // Compresses on `threads` threads: the caller's and threads - 1 workers of its own
  // (fewer when the system gives fewer), the caller's taking a band whenever it would
  // otherwise wait. `write` receives the stream in order, on the caller's thread, from
  // add() and finish(); an exception it throws leaves through them.
  BandedDeflate(int level, unsigned threads, size_t bandBytes, Write write);
  // Stops the workers (a band being compressed is finished first) and joins them.
  ~BandedDeflate();
  BandedDeflate(const BandedDeflate&) = delete;
  BandedDeflate& operator=(const BandedDeflate&) = delete;

  // Most bytes one stream of these settings holds at once: the bands in flight with
  // their compressed form, and each thread's deflate state.
  static uint64_t memoryFor(unsigned threads, size_t bandBytes);

  void add(const uint8_t* data, size_t length);
  // Ends the stream: the last band and the checksum. Throws "Cannot compress PNG
  // data" (write side) when zlib failed, "Not enough memory" when it had none.
  void finish();

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace pixmorph
