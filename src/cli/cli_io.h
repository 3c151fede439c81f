#pragma once
// Where a command of the command line reads and writes: standard output receives the
// report text, standard error the messages, standard input the answers to questions.

#include <cstdio>

namespace ptgx::cli {

struct CliIo {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    std::FILE* in = stdin;
    bool interactive = false; // standard input is a terminal
    // Standard error is a terminal and standard output is not (the report goes to a file
    // or a pipe): a long run shows its progress line on standard error.
    bool progressLine = false;
    // Standard output / standard error is a terminal: names written there are shown with
    // their control characters escaped.
    bool outIsTerminal = false;
    bool errIsTerminal = false;
};

// Exit statuses of every command.
constexpr int kExitAllDone = 0; // every file found was converted or listed
constexpr int kExitNotAllDone = 1; // failures, skips, Stop, cancel, "No files"
constexpr int kExitUsage = 2; // bad command line or a failed input check
constexpr int kExitInterrupted = 130; // a second Ctrl-C

} // namespace ptgx::cli
