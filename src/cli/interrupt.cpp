#include "cli/interrupt.h"

#include "cli/cli_io.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace ptgx::cli {
namespace {

// Only a lock-free atomic is touched in the handler (async-signal-safe).
std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr char kStopping[] = "Stopping after the files in hand; press Ctrl-C again to quit at once.\n";

extern "C" void OnInterrupt(int)
{
    if (g_interrupts.fetch_add(1) >= 1)
        _exit(kExitInterrupted);
    // Tells the user the first Ctrl-C was seen (and tells tests when to send the second).
    const ssize_t written = write(STDERR_FILENO, kStopping, sizeof kStopping - 1);
    (void)written;
}

} // namespace

void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() { return g_interrupts.load() > 0; }

void RequestInterrupt() { g_interrupts.fetch_add(1); }

} // namespace ptgx::cli
