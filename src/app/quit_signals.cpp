#include "app/quit_signals.h"

#include "support/unfinished_files.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace ptgx {

namespace {

constexpr std::array kQuitSignals {SIGTERM, SIGHUP, SIGINT};

// The pipe's write end; only this is touched in the handler (async-signal-safe).
std::atomic<int> g_signalPipe {-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnQuitSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to take; this one may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe.load(), &number, 1);
    errno = savedErrno;
}

// SIGPIPE and SIGXFSZ are taken and let go: the write that raised them then fails with
// EPIPE or EFBIG. Unlike SIG_IGN, a handler is not passed on to the programs this one
// starts (the browser), which expect the default action.
extern "C" void OnWriteSignal(int)
{ }

void SetAction(int signal, void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

void WriteError(std::string_view text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

} // namespace

QuitSignals::QuitSignals(RunInHand runInHand, CloseWindows closeWindows)
    : runInHand_(std::move(runInHand)), closeWindows_(std::move(closeWindows))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default actions
    g_signalPipe.store(ends[1]);
    notifier_ = std::make_unique<QSocketNotifier>(ends[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { take(); });
    for (const int signal : kQuitSignals)
        SetAction(signal, OnQuitSignal);
    SetAction(SIGPIPE, OnWriteSignal);
    SetAction(SIGXFSZ, OnWriteSignal);
}

QuitSignals::~QuitSignals()
{
    if (!notifier_)
        return;
    for (const int signal : kQuitSignals)
        SetAction(signal, SIG_DFL);
    SetAction(SIGPIPE, SIG_DFL);
    SetAction(SIGXFSZ, SIG_DFL);
    const int readEnd = static_cast<int>(notifier_->socket());
    notifier_.reset();
    ::close(readEnd);
    ::close(g_signalPipe.exchange(-1));
}

void QuitSignals::take()
{
    unsigned char number = 0;
    if (::read(static_cast<int>(notifier_->socket()), &number, 1) != 1)
        return;
    if (closing_ || (runInHand_ && runInHand_()))
        quitAtOnce(number);
    // Outside a run: a close as the user's, after which the program ends as usual.
    closing_ = true;
    closeWindows_();
}

void QuitSignals::quitAtOnce(int signal)
{
    RemoveUnfinishedFilesBeforeExit();
    switch (signal) {
    case SIGINT: WriteError("pantoglyph: Quitting at once (Ctrl-C); unfinished files removed.\n"); break;
    case SIGTERM: WriteError("pantoglyph: Quitting at once (SIGTERM); unfinished files removed.\n"); break;
    default: WriteError("pantoglyph: Quitting at once (SIGHUP); unfinished files removed.\n"); break;
    }
    ::_exit(signal == SIGINT ? 130 : 128 + signal);
}

} // namespace ptgx
