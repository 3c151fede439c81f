// The input file: opened once, its length known, read with short reads treated as
// truncation.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace pixmorph {

class InputFile {
 public:
  // Throws ConvertError (read side). `path` is relative to the folder `folderFd` holds
  // open (by default the current one).
  explicit InputFile(const std::string& path, int folderFd = AT_FDCWD);
  // Bytes in memory read as a file (an output coded in memory, decoded again); they
  // must outlive the object.
  InputFile(const uint8_t* bytes, size_t size);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  FILE* stream() const { return file_; }
  uint64_t size() const { return size_; }
  // When the file was last modified, as it was when it was opened.
  const timespec& modificationTime() const { return modificationTime_; }
  // Reads exactly n bytes at the current position, or fails with "File is truncated".
  void readExact(void* dst, size_t n);
  // Reads up to n bytes; returns how many were read.
  size_t readSome(void* dst, size_t n);
  void seek(uint64_t offset);
  uint64_t tell() const;

 private:
  FILE* file_ = nullptr;
  uint64_t size_ = 0;
  timespec modificationTime_{};
};

}  // namespace pixmorph
