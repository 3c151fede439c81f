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
    // A long run shows its progress line on standard error, a terminal (see
    // ProgressLinePlace): alone when the report goes to a file, or sharing the terminal
    // with the report when standard output is that terminal too.
    bool progressLine = false;
    bool reportSharesTerminal = false;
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
