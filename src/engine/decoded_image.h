// An input decoded once and held, so that several outputs (a sweep of JPG qualities,
// other formats) are encoded from it, on several threads at once, each exactly as a
// conversion of the file on its own would write it.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "atomic_output.h"
#include "held_planes.h"
#include "image_info.h"
#include "large_buffer.h"
#include "memory_budget.h"

namespace pixmorph {

class DecodedImage {
 public:
  // Decodes the whole input. Never throws: a failure is kept, and every encode reports
  // it as the conversion would have. A YCbCr JPEG that needs no turning is held as its
  // planes; any other input as upright pixels. An image that does not fit the memory
  // budget whole is not held: each encode then converts the file on its own.
  explicit DecodedImage(std::string inputPath);
  ~DecodedImage();
  DecodedImage(const DecodedImage&) = delete;
  DecodedImage& operator=(const DecodedImage&) = delete;

  // Writes one output, as convertFile would write it from the input. Several encodes
  // may run at once on different threads, each counted in the process's memory pool
  // beside the held image. Throws ConvertError.
  void encode(const std::string& outputPath, int jpgQuality, Placement placement) const;
  // What went wrong decoding, null when nothing did.
  std::exception_ptr failure() const { return failure_; }

 private:
  void decode();
  bool holdWhole(uint64_t bytes);

  std::string inputPath_;
  // The held image counts here; it gives nothing back while encodes need memory.
  MemoryBudget budget_;
  std::exception_ptr failure_;
  bool failedAfterOutput_ = false;  // a conversion would have created its output first
  bool convertEach_ = false;        // not held: every encode converts the file itself
  ImageInfo info_;
  std::unique_ptr<HeldPlanes> planes_;
  LargeBuffer pixels_;  // upright, rows packed, in info_.layout
  MemoryHold pixelsHold_;
};

}  // namespace pixmorph
