#pragma once
// When a program has to end at once (a second Ctrl-C, SIGTERM, SIGHUP), the files
// it is still writing are removed first: an output's temporary file and a viewer page
// that has not been finished. Both are found among the files this process holds open for
// writing, so nothing that belongs to another process or to an earlier run is touched.

#include <string_view>

namespace ptgx {

// A name (without folder) under which an unfinished file of ours is written: an output's
// temporary file ".NAME.XXXXXX.part" or a viewer page "viewerNN.htm".
bool IsUnfinishedFileName(std::string_view name) noexcept;

// Removes every regular file this process holds open for writing under such a name,
// except where standard output or standard error goes. Async-signal-safe: it uses only
// system calls and no memory from the heap, so a signal handler may call it.
void RemoveUnfinishedFiles() noexcept;

} // namespace ptgx
