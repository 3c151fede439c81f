/*
 * Allocates a buffer from malloc below 1 MiB, or from an anonymous mapping rounded up to 2 MiB
 * huge pages above that. release() chooses free or munmap by whether mapped_ is set, and the move
 * operations hand ownership over by nulling the source.
 */
#include "memory/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace pixmorph {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kSmallestMapped = kHugePage / 2;

}  // namespace

LargeBuffer::LargeBuffer(size_t bytes, Fill fill) {
  if (bytes == 0) return;
  if (bytes < kSmallestMapped) {
    data_ = static_cast<uint8_t*>(fill == Fill::Zero ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!data_) throw std::bad_alloc();
    size_ = bytes;
    return;
  }
  // Rounded up to whole huge pages, so that the tail is one too.
  const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  // Example: 3 MiB rounds up to 4 MiB; a length smaller than bytes means the addition wrapped past
  // SIZE_MAX.
  if (length < bytes) throw std::bad_alloc();
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, length, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
#endif
  data_ = static_cast<uint8_t*>(p);
  // size_ keeps the bytes asked for, and mapped_ keeps the whole length that munmap needs.
  size_ = bytes;
  mapped_ = length;
}

LargeBuffer::~LargeBuffer() {
  release();
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  // Without this check, a self-move would release the very buffer it then takes.
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void LargeBuffer::release() {
  if (data_ && mapped_)
    munmap(data_, mapped_);
  else
    std::free(data_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

}  // namespace pixmorph
