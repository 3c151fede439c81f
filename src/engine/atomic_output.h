// The output file: written under a temporary name in the target's folder and
// renamed over the target only when complete, so a failed conversion leaves an
// existing file exactly as it was.
#pragma once

#include <cstdio>
#include <string>

namespace pixmorph {

class AtomicOutput {
 public:
  explicit AtomicOutput(const std::string& targetPath);  // throws ConvertError (write side)
  ~AtomicOutput();  // removes the temporary file unless committed
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  FILE* stream() const { return file_; }
  // Flushes, closes and renames the temporary file over the target.
  void commit();

 private:
  std::string target_;
  std::string temporary_;
  FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace pixmorph
