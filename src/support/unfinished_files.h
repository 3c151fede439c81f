#pragma once
// When a program has to end at once (a second Ctrl-C, SIGTERM, SIGHUP), the files it is
// still writing are removed first. Outputs and viewer pages are written as unnamed files
// that go with the process by themselves; where the file system has none they have a
// hidden temporary name, and those are found among the files this process holds open
// for writing, so nothing that belongs to another process or to an earlier run is
// touched. A file under its final name (viewer01.htm included) is complete and stays.

#include <string_view>

namespace ptgx {

// A name (without folder) under which an unfinished file of ours is written: the hidden
// temporary name ".NAME.XXXXXX.part" of an output or of a viewer page.
bool IsUnfinishedFileName(std::string_view name) noexcept;

// Removes every regular file this process holds open for writing under such a name,
// except where standard output or standard error goes. Async-signal-safe: it uses only
// system calls and no memory from the heap, so a signal handler may call it.
void RemoveUnfinishedFiles() noexcept;

// The same for a process about to end (_exit follows): first stops every thread from
// opening files (the process's descriptor limit goes to 0), then removes what they made
// meanwhile, until a pass after a short pause finds nothing. Async-signal-safe.
void RemoveUnfinishedFilesBeforeExit() noexcept;

} // namespace ptgx
