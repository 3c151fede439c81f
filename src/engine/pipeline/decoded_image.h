// An input decoded once and held, so that several outputs (a sweep of JPG qualities,
// other formats) are encoded from it, on several threads at once, each exactly as a
// conversion of the file on its own would write it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "output/atomic_output.h"
#include "formats/jpeg/held_planes.h"
#include "rows/image_info.h"
#include "memory/large_buffer.h"
#include "memory/memory_budget.h"
#include "pipeline/quality_choice.h"
#include "rows/row_source.h"

namespace pixmorph {

class InputFile;
class JpegDecoder;

class DecodedImage {
 public:
  // Reads the input. A YCbCr JPEG that needs no turning is held as its planes: here
  // only its header is read, and its rows are decoded by finishDecoding() (or by the
  // first encode, if that comes first) while encodes on other threads use each row as
  // it arrives. Any other input is decoded here whole, as upright pixels. An image
  // that does not fit the memory budget whole is not held: each encode then converts
  // the file on its own. Never throws: a failure is kept, and every encode reports it
  // as the conversion would have.
  explicit DecodedImage(std::string inputPath);
  ~DecodedImage();
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;

  // Decodes what is left, once: a second caller waits for the end. Never throws.
  void finishDecoding() const;
  // Writes one output, as convertFile would write it from the input. Several encodes
  // may run at once on different threads, each counted in the process's memory pool
  // beside the held image. Throws ConvertError.
  // With a `choice`, the quality is chosen (jpgQuality the highest it may be) or the look
  // scored, as convertFile does.
  void encode(const std::string& outputPath, int jpgQuality, Placement placement,
              const QualityChoice& choice = {}, QualityTold* told = nullptr) const;
  // What went wrong decoding so far, null when nothing did.
  std::exception_ptr failure() const;
  // Whether a thread has taken on the decoding (or there is none left to do).
  bool decodingClaimed() const { return decodingClaimed_.load(); }

 private:
  struct PendingDecode;

  void open();
  bool holdWhole(uint64_t bytes);
  // Runs the decoding of the planes on this thread, telling waiters of every pass.
  void decodePlanes() const;
  // Returns once the first `passes` iMCU rows are decoded; throws the decoding's
  // failure when it ended before them.
  void awaitPasses(size_t passes) const;
  void awaitRows(uint32_t endRow) const;
  // The held image's rows from the top, as an encode reads them.
  std::unique_ptr<RowSource> heldRows(bool bgr) const;

  std::string inputPath_;
  // The held image counts here; it gives nothing back while encodes need memory.
  MemoryBudget budget_;
  bool failedAfterOutput_ = false;  // a conversion would have created its output first
  bool convertEach_ = false;        // not held: every encode converts the file itself
  ImageInfo info_;
  std::unique_ptr<HeldPlanes> planes_;
  LargeBuffer pixels_;  // upright, rows packed, in info_.layout
  MemoryHold pixelsHold_;

  // The decoding of the planes, from the thread that claims it.
  mutable std::unique_ptr<PendingDecode> pending_;
  mutable std::atomic<bool> decodingClaimed_{false};
  mutable std::mutex progressMutex_;
  mutable std::condition_variable progressed_;
  mutable size_t passesDecoded_ = 0;
  mutable bool decodingEnded_ = false;
  mutable std::exception_ptr failure_;
};

}  // namespace pixmorph
