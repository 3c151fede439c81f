#pragma once
// Ctrl-C on the command line: the first one asks the run to stop after the files in hand,
// the second ends the process at once with status 130.

namespace ptgx::cli {

void InstallInterruptHandler();
// True once the first Ctrl-C arrived (safe to poll from any thread).
bool InterruptRequested();
// For tests: act as if Ctrl-C had been pressed once.
void RequestInterrupt();

} // namespace ptgx::cli
