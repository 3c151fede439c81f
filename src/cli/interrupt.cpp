/*
 * Turns SIGINT, SIGTERM and SIGHUP into a stop request or an immediate exit, touching only
 * lock-free atomics and write() inside the handler. The progress line and the prompts publish
 * their state through SetStatusLineColumns and SetQuestionWaiting. WriteError uses that state to
 * end a waiting question's line and to blank the progress line before it writes its message.
 * InterruptRequested reads the counter that the first Ctrl-C raises.
 */
#include "cli/interrupt.h"

#include "cli/cli_io.h"
#include "support/unfinished_files.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string_view>
#include <unistd.h>

namespace ptgx::cli {
namespace {

// Only lock-free atomics are touched in the handler (async-signal-safe).
std::atomic<int> g_interrupts {0};
std::atomic<bool> g_quitting {false};
std::atomic<int> g_statusLineColumns {0};
std::atomic<bool> g_questionWaiting {false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void WriteError(std::string_view text)
{
    // The exchange clears the flag, so the line end is written once even when two messages follow
    // each other.
    if (g_questionWaiting.exchange(false)) {
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, "\n", 1);
    }
    if (int columns = g_statusLineColumns.load(); columns > 0) {
        // sizeof blanks - 2 is the number of spaces, with the CR and the terminating NUL left out;
        // a wider line is blanked in several chunks, and the CRs before and after put the message
        // at column 0.
        static constexpr char blanks[] = "\r                                                                ";
        [[maybe_unused]] ssize_t written = write(STDERR_FILENO, blanks, 1);
        while (columns > 0) {
            const int chunk = std::min<int>(columns, sizeof blanks - 2);
            written = write(STDERR_FILENO, blanks + 1, static_cast<size_t>(chunk));
            columns -= chunk;
        }
        written = write(STDERR_FILENO, blanks, 1);
    }
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

[[noreturn]] void QuitAtOnce(int signal)
{
    // The files go before the message is written, because the message says they are removed.
    RemoveUnfinishedFilesBeforeExit();
    switch (signal) {
    case SIGINT: WriteError("pantoglyph-cli: Quitting at once (Ctrl-C); unfinished files removed.\n"); break;
    case SIGTERM: WriteError("pantoglyph-cli: Quitting at once (SIGTERM); unfinished files removed.\n"); break;
    default: WriteError("pantoglyph-cli: Quitting at once (SIGHUP); unfinished files removed.\n"); break;
    }
    // _exit skips atexit handlers and stdio flushing, which are not async-signal-safe; SIGTERM
    // (15) gives 143.
    _exit(signal == SIGINT ? kExitInterrupted : 128 + signal);
}

extern "C" void OnSignal(int signal)
{
    // fetch_add returns the previous count, so only the very first SIGINT takes this branch; every
    // later SIGINT, and any SIGTERM or SIGHUP, quits.
    if (signal == SIGINT && g_interrupts.fetch_add(1) == 0) {
        // Tells the user the first Ctrl-C was seen (and tests when to send the second).
        WriteError("pantoglyph-cli: Stopping after the files in hand; press Ctrl-C again to quit at once.\n");
        return;
    }
    // Another thread is already on its way out.
    if (g_quitting.exchange(true))
        return;
    // The exchange above lets just one thread reach this call.
    QuitAtOnce(signal);
}

} // namespace

void InstallInterruptHandler()
{
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time per thread.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    // SA_RESTART makes an interrupted read, such as one waiting for an answer on standard input,
    // resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);

    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool InterruptRequested()
{
    return g_interrupts.load() > 0;
}

void RequestInterrupt()
{
    // Once the count is past zero, a real Ctrl-C afterwards quits at once.
    g_interrupts.fetch_add(1);
}

void SetStatusLineColumns(int columns)
{
    g_statusLineColumns.store(columns);
}

void SetQuestionWaiting(bool waiting)
{
    g_questionWaiting.store(waiting);
}

} // namespace ptgx::cli
