#include "atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "error.h"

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
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

[[noreturn]] void failCreate(int error) { failWrite("Cannot create output file: " + errnoText(error)); }

}  // namespace

AtomicOutput::AtomicOutput(const std::string& targetPath) : target_(targetPath) {
  const size_t slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  struct stat target {};
  if (name.empty() || (stat(target_.c_str(), &target) == 0 && S_ISDIR(target.st_mode))) failCreate(EISDIR);
  // Hidden, and named after the target, so a leftover from a killed process is
  // recognisable; shortened so that a long target name still leaves room for ours.
  temporary_ = folder + "." + name.substr(0, kTemporaryNameStem) + ".XXXXXX.part";
  int fd = mkostemps(temporary_.data(), 5, O_CLOEXEC);
  if (fd < 0) failCreate(errno);
  // The new file gets the target's permissions, or those a newly created file would get.
  const bool exists = stat(target_.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  const mode_t mode = exists ? (target.st_mode & 07777) : (0666 & ~currentUmask());
  fchmod(fd, mode);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    failCreate(error);
  }
  setvbuf(file_, nullptr, _IOFBF, kOutputBuffer);
}

AtomicOutput::~AtomicOutput() {
  if (file_) std::fclose(file_);
  if (!committed_) unlink(temporary_.c_str());
}

void AtomicOutput::commit() {
  if (std::fflush(file_) != 0 || std::ferror(file_)) failWrite("Cannot write output file: " + errnoText(errno));
  FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) failWrite("Cannot write output file: " + errnoText(errno));
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
    failWrite("Cannot replace output file: " + errnoText(errno));
  committed_ = true;
}

}  // namespace pixmorph
