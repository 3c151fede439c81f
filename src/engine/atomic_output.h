// The output file: written to an unnamed temporary file in the target's folder
// (O_TMPFILE) and linked into place only when complete, so a failed or killed
// conversion leaves neither debris nor a damaged target. Where the file system
// has no unnamed files, a hidden named temporary file is used instead and removed
// on every way out.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdio>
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

  static const Placement Replace;
  static const Placement NoReplace;
  Placement in(int folder) const { return {rule, folder}; }
};
inline constexpr Placement Placement::Replace{Placement::Rule::Replace, AT_FDCWD};
inline constexpr Placement Placement::NoReplace{Placement::Rule::NoReplace, AT_FDCWD};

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
