/*
 * Wraps a stdio stream over either a regular file opened relative to a folder descriptor or a
 * caller's block of memory, and reports every failure as a read-side error through failRead. The
 * size is taken once at opening, from fstat or the given length; seek uses it to refuse offsets
 * past the end, and readExact treats a short read as truncation unless the stream reports an
 * error.
 */
#include "input/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/error.h"
#include "base/messages.h"

namespace pixmorph {

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

InputFile::InputFile(const std::string& path, int folderFd) {
  // Without blocking, so that a FIFO with no writer cannot hold the call; only a
  // regular file is read (a device or FIFO named like an image is refused).
  const int fd = openat(folderFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) failRead("Cannot open input file: " + errnoText(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    failRead("Cannot read input file: " + errnoText(error));
  }
  // A directory gets the system's EISDIR text, and a FIFO or device a fixed message; the
  // descriptor is closed before each throw because no stream owns it yet.
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    failRead(S_ISDIR(st.st_mode) ? "Cannot read input file: " + errnoText(EISDIR)
                                 : std::string("Cannot read input file: not a regular file"));
  }
  // Once this succeeds the stream owns the descriptor, and the destructor's fclose closes it.
  file_ = fdopen(fd, "rb");
  if (!file_) {
    int error = errno;
    close(fd);
    failRead("Cannot read input file: " + errnoText(error));
  }
  size_ = static_cast<uint64_t>(st.st_size);
  modificationTime_ = st.st_mtim;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::InputFile(const uint8_t* bytes, size_t size) : size_(size) {
  if (size == 0) failRead("File is empty");
  file_ = fmemopen(const_cast<uint8_t*>(bytes), size, "rb");
  if (!file_) failRead("Cannot read input file: " + errnoText(errno));
}

InputFile::~InputFile() {
  if (file_) std::fclose(file_);
}

void InputFile::readExact(void* dst, size_t n) {
  if (n == 0) return;
  if (std::fread(dst, 1, n, file_) != n) {
    if (std::ferror(file_)) failRead("Cannot read input file: " + errnoText(errno));
    failRead(messages::kTruncated);
  }
}

size_t InputFile::readSome(void* dst, size_t n) {
  size_t got = std::fread(dst, 1, n, file_);
  if (got < n && std::ferror(file_)) failRead("Cannot read input file: " + errnoText(errno));
  return got;
}

void InputFile::seek(uint64_t offset) {
  // An offset equal to the size is accepted and leaves the next read at end of file.
  if (offset > size_) failRead(messages::kTruncated);
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
    failRead("Cannot read input file: " + errnoText(errno));
}

uint64_t InputFile::tell() const {
  return static_cast<uint64_t>(ftello(file_));
}

}  // namespace pixmorph
