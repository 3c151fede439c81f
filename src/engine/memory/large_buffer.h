// Megabytes used once (an image's inflated rows, libjpeg's coefficient arrays), taken
// straight from the kernel and asked for in huge pages: faulting in thousands of 4 KiB
// pages costs more than the work done in them. Buffers under 1 MiB come from malloc,
// since a huge page is cleared whole however little of it is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pixmorph {

class LargeBuffer {
 public:
  enum class Fill { Uninitialised, Zero };
  LargeBuffer() = default;
  explicit LargeBuffer(size_t bytes, Fill fill = Fill::Uninitialised);  // throws std::bad_alloc
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // Forgets the bytes past `bytes` (kept mapped until the buffer goes).
  void shrink(size_t bytes) {
    if (bytes < size_) size_ = bytes;
  }
  // True where the buffer came straight from the kernel, whose pages start out zero.
  bool startsZeroed() const { return mapped_ != 0; }

 private:
  void release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;
};

}  // namespace pixmorph
