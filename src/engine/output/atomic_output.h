// The output file: written to an unnamed temporary file in the target's folder
// (O_TMPFILE) and linked into place only when complete, so a failed or killed
// conversion leaves neither debris nor a damaged target. Where the file system
// has no unnamed files, a hidden named temporary file is used instead and removed
// on every way out.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace pixmorph {

// Where and how the output goes in: whether an existing target is replaced, and the
// folder the target's path is relative to (a folder held open by the caller, so that
// a folder swapped for a link meanwhile changes nothing; by default the current one).
struct Placement {
  enum class Rule {
    Replace,    // an existing target is replaced
    NoReplace,  // the output goes in only where nothing stands at the target
  };
  Rule rule = Rule::Replace;
  int folderFd = AT_FDCWD;
  // The output is to take the input's modification time (a conversion fills it in).
  bool keepInputTime = false;
  // The modification time the output gets before it is put in place; none when its
  // nanoseconds are UTIME_OMIT.
  timespec modificationTime{0, UTIME_OMIT};

  static const Placement Replace;
  static const Placement NoReplace;
  // The placement the mode bits of the library's entries ask for.
  static Placement ofMode(int32_t mode);
  Placement in(int folder) const { return {rule, folder, keepInputTime, modificationTime}; }
  Placement modified(const timespec& time) const { return {rule, folderFd, keepInputTime, time}; }
};
inline constexpr Placement Placement::Replace{
    Placement::Rule::Replace, AT_FDCWD, false, {0, UTIME_OMIT}};
inline constexpr Placement Placement::NoReplace{
    Placement::Rule::NoReplace, AT_FDCWD, false, {0, UTIME_OMIT}};

class AtomicOutput {
 public:
  // Throws ConvertError (write side). targetPath is relative to placement.folderFd.
  AtomicOutput(const std::string& targetPath, Placement placement);
  ~AtomicOutput();  // drops the temporary file unless committed
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  FILE* stream() const { return file_; }
  // Flushes and closes the temporary file and puts it at the target. With
  // Placement::NoReplace a file found at the target is kept and the call fails.
  void commit();

 private:
  void openNamedTemporary(mode_t mode);
  void linkUnnamed(const std::string& to) const;
  void placeNamed();
  void replaceWithUnnamed();

  int dirFd_;  // what target_, folder_ and temporary_ are relative to
  std::string target_;
  std::string folder_;  // with its trailing slash, empty for the current folder
  std::string name_;    // the target's last component
  Placement placement_;
  std::string temporary_;  // the named temporary file, empty when unnamed
  int unnamedFd_ = -1;     // the unnamed file, kept open after the stream closes
  FILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace pixmorph
