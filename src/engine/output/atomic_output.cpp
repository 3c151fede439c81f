#include "output/atomic_output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/error.h"
#include "include/pixmorph.h"

namespace pixmorph {
namespace {

constexpr size_t kOutputBuffer = 256u << 10;
constexpr size_t kTemporaryNameStem = 200;  // bytes of the target's name in the temporary name

// The process's file-creation mask, read without changing it (umask() would, and
// is not safe beside other threads).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

[[noreturn]] void failCreate(int error) {
  failWrite("Cannot create output file: " + errnoText(error));
}
[[noreturn]] void failOutput(int error) {
  failWrite("Cannot write output file: " + errnoText(error));
}
[[noreturn]] void failReplace(int error) {
  failWrite("Cannot replace output file: " + errnoText(error));
}

// Six letters or digits for a temporary name.
std::string randomSuffix() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[PIXMORPH_UNFINISHED_RANDOM_LENGTH] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(bytes)) ^
                      static_cast<unsigned long>(getpid());
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string s;
  for (unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
  return s;
}

// Whether open() with O_TMPFILE failed because the file system (or kernel) has no
// unnamed files, rather than because the folder cannot take a file.
bool unnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

AtomicOutput::AtomicOutput(const std::string& targetPath, Placement placement)
    : dirFd_(placement.folderFd), target_(targetPath), placement_(placement) {
  const size_t slash = target_.find_last_of('/');
  folder_ = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // What stands at the target, through a link; lstat first, as most targets are new
  // and then one call tells.
  struct stat link {};
  const bool entryExists = fstatat(dirFd_, target_.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0;
  struct stat target = link;
  const bool exists =
      entryExists && (!S_ISLNK(link.st_mode) || fstatat(dirFd_, target_.c_str(), &target, 0) == 0);
  if (name_.empty() || (exists && S_ISDIR(target.st_mode))) failCreate(EISDIR);
  // Not to replace what already stands there (a dangling link included) is known now;
  // what appears later is caught when the output is put in place.
  if (placement_.rule == Placement::Rule::NoReplace && entryExists) failCreate(EEXIST);
  // A replaced file keeps its permissions, but never set-user-ID, set-group-ID or
  // sticky; a new one gets what a newly created file would get: the kernel applies the
  // file-creation mask (or the folder's default ACL) to the unnamed file as to any other.
  const bool keepsMode = exists && S_ISREG(target.st_mode);

  const std::string folder = folder_.empty() ? std::string(".") : folder_;
  int fd = openat(dirFd_, folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (!unnamedFilesUnsupported(errno)) failCreate(errno);
    openNamedTemporary(keepsMode ? (target.st_mode & 0777) : (0666 & ~currentUmask()));
    return;
  }
  unnamedFd_ = fd;
  if (keepsMode) fchmod(fd, target.st_mode & 0777);
  int streamFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  file_ = streamFd < 0 ? nullptr : fdopen(streamFd, "wb");
  if (!file_) {
    int error = errno;
    if (streamFd >= 0) close(streamFd);
    failCreate(error);  // the destructor closes the unnamed file
  }
  setvbuf(file_, nullptr, _IOFBF, kOutputBuffer);
}

void AtomicOutput::openNamedTemporary(mode_t mode) {
  // Hidden, and named after the target, so a leftover from a killed process is
  // recognisable; shortened so that a long target name still leaves room for ours.
  const std::string stem = folder_ + "." + name_.substr(0, kTemporaryNameStem) + ".";
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary_ = stem + randomSuffix() + PIXMORPH_UNFINISHED_SUFFIX;
    fd = openat(dirFd_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      int error = errno;
      temporary_.clear();
      failCreate(error);
    }
  }
  fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int error = errno;
    close(fd);
    failCreate(error);  // the destructor removes the temporary file
  }
  setvbuf(file_, nullptr, _IOFBF, kOutputBuffer);
}

AtomicOutput::~AtomicOutput() {
  if (file_) std::fclose(file_);
  if (unnamedFd_ >= 0) close(unnamedFd_);
  if (!committed_ && !temporary_.empty()) unlinkat(dirFd_, temporary_.c_str(), 0);
}

Placement Placement::ofMode(int32_t mode) {
  Placement placement = (mode & PIXMORPH_MODE_NO_REPLACE) ? NoReplace : Replace;
  placement.keepInputTime = (mode & PIXMORPH_MODE_KEEP_INPUT_TIME) != 0;
  return placement;
}

void AtomicOutput::commit() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) failOutput(errno);
  if (placement_.modificationTime.tv_nsec != UTIME_OMIT) {
    const timespec times[2] = {{0, UTIME_OMIT}, placement_.modificationTime};
    if (futimens(fileno(file_), times) != 0)
      failWrite("Cannot set the output's modification time: " + errnoText(errno));
  }
  FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) failOutput(errno);
  if (unnamedFd_ < 0) {
    placeNamed();
  } else if (placement_.rule == Placement::Rule::NoReplace) {
    // linkat never replaces: a file that appeared at the target meanwhile stays.
    linkUnnamed(target_);
  } else {
    replaceWithUnnamed();
  }
  committed_ = true;
}

// Gives the unnamed file the name `to`; fails with EEXIST when something stands there.
void AtomicOutput::linkUnnamed(const std::string& to) const {
  const std::string self = "/proc/self/fd/" + std::to_string(unnamedFd_);
  if (linkat(AT_FDCWD, self.c_str(), dirFd_, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  const int error = errno;
  // Without /proc, AT_EMPTY_PATH does the same where the process may use it.
  if (error == ENOENT && access("/proc/self/fd", F_OK) != 0 &&
      linkat(unnamedFd_, "", dirFd_, to.c_str(), AT_EMPTY_PATH) == 0)
    return;
  failCreate(error);
}

// Replacing: where nothing stands at the target the unnamed file is linked there;
// otherwise it is linked under a hidden name and renamed over the target.
void AtomicOutput::replaceWithUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(unnamedFd_);
  if (linkat(AT_FDCWD, self.c_str(), dirFd_, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
  const std::string stem = folder_ + "." + name_.substr(0, kTemporaryNameStem) + ".";
  std::string hidden;
  for (int attempt = 0;; ++attempt) {
    hidden = stem + randomSuffix() + PIXMORPH_UNFINISHED_SUFFIX;
    if (linkat(AT_FDCWD, self.c_str(), dirFd_, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    int error = errno;
    if (error == ENOENT && access("/proc/self/fd", F_OK) != 0 &&
        linkat(unnamedFd_, "", dirFd_, hidden.c_str(), AT_EMPTY_PATH) == 0)
      break;
    if (error != EEXIST || attempt >= 100) failCreate(error);
  }
  if (renameat(dirFd_, hidden.c_str(), dirFd_, target_.c_str()) != 0) {
    int error = errno;
    unlinkat(dirFd_, hidden.c_str(), 0);
    failReplace(error);
  }
}

void AtomicOutput::placeNamed() {
  if (placement_.rule == Placement::Rule::Replace) {
    if (renameat(dirFd_, temporary_.c_str(), dirFd_, target_.c_str()) != 0) failReplace(errno);
    return;
  }
  if (renameat2(dirFd_, temporary_.c_str(), dirFd_, target_.c_str(), RENAME_NOREPLACE) == 0) return;
  int error = errno;
  if (error != EINVAL && error != ENOSYS) failCreate(error);
  // File systems without RENAME_NOREPLACE: a hard link never replaces either.
  if (linkat(dirFd_, temporary_.c_str(), dirFd_, target_.c_str(), 0) != 0) failCreate(errno);
  unlinkat(dirFd_, temporary_.c_str(), 0);
  temporary_.clear();
}

}  // namespace pixmorph
