#pragma once
// Signals on the command line. The first Ctrl-C asks the run to stop after the files in
// hand. A second Ctrl-C, SIGTERM or SIGHUP ends the process at once: the files still
// being written are removed first (see support/unfinished_files.h), a line on standard error
// says so, and the status is 130 for Ctrl-C, 128 + the signal's number for the others
// (143 for SIGTERM, 129 for SIGHUP), as a shell reports a process ended by that signal.
// SIGPIPE and SIGXFSZ are ignored, so a closed output or the file-size limit shows as a
// write error where it happens instead of ending the process without a word.

namespace ptgx::cli {

void InstallInterruptHandler();
// True once the first Ctrl-C arrived (safe to poll from any thread).
bool InterruptRequested();
// For tests: act as if Ctrl-C had been pressed once.
void RequestInterrupt();

// The progress line stands on standard error, that many columns wide (0: none); the
// handler's own messages first blank it out.
void SetStatusLineColumns(int columns);
// A question waits for its answer on the line it ended without a line end ("Choice [3]: ");
// the handler's own messages start on a line of their own.
void SetQuestionWaiting(bool waiting);

} // namespace ptgx::cli
