/*
 * Draws a one-line "[done/total] caption" status on a terminal stream from its own thread, at most
 * once per 100 ms. Callers change counts and caption under mutex_, and changed() wakes the drawer
 * only when it sleeps waiting for a change. writeAbove erases the line, runs the caller's write,
 * then marks the line for redrawing; hold pauses drawing. Each draw and erase passes the width to
 * SetStatusLineColumns for the signal handler. The destructor stops and joins the thread, then
 * erases.
 */
#include "cli/progress_line.h"

#include "cli/interrupt.h"
#include "cli/terminal_text.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace ptgx::cli {
namespace {

constexpr auto kDrawInterval = std::chrono::milliseconds(100);
constexpr int kDefaultWidth = 80;

} // namespace

ProgressLinePlace ProgressLinePlaceFor(int outFd, int errFd)
{
    struct stat out { }, err { };
    // There is no line when standard error is not a terminal or when either fstat fails.
    if (!isatty(errFd) || ::fstat(errFd, &err) != 0 || ::fstat(outFd, &out) != 0)
        return ProgressLinePlace::None;
    if (S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode))
        return ProgressLinePlace::None;
    // Equal device numbers mean standard output and standard error are the same terminal, so the
    // report and the line share it.
    if (isatty(outFd) && S_ISCHR(out.st_mode) && out.st_rdev == err.st_rdev)
        return ProgressLinePlace::SharedWithReport;
    return ProgressLinePlace::Alone;
}

ProgressLine::ProgressLine(std::FILE* terminal) : terminal_(terminal), drawer_([this] { run(); })
{ }

ProgressLine::~ProgressLine()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The drawer is joined before the final erase so it cannot draw the line again after it.
    drawer_.join();
    std::lock_guard lock(mutex_);
    eraseLocked();
}

QString ProgressLine::Text(int done, int total, const QString& caption)
{
    QString text = QStringLiteral("[%1/%2]").arg(done).arg(total);
    if (!caption.isEmpty())
        text += u' ' + TerminalSafeText(caption);
    return text;
}

void ProgressLine::setCounts(int done, int total)
{
    std::unique_lock lock(mutex_);
    done_ = done;
    total_ = total;
    changed(lock);
}

void ProgressLine::setCurrent(const QString& caption)
{
    std::unique_lock lock(mutex_);
    caption_ = caption;
    changed(lock);
}

// The lock is taken by reference so it can be released before notify, which lets the woken drawer
// take the mutex at once; if the drawer is inside its interval wait, only changed_ is set, and the
// change is drawn when the 100 ms end.
void ProgressLine::changed(std::unique_lock<std::mutex>& lock)
{
    changed_ = true;
    // Only a drawer that sleeps until a change needs waking; one that waits out its
    // interval draws the change when that is over.
    if (waitingForChange_) {
        waitingForChange_ = false;
        lock.unlock();
        wake_.notify_one();
    }
}

void ProgressLine::erase()
{
    std::lock_guard lock(mutex_);
    changed_ = false;
    eraseLocked();
}

void ProgressLine::writeAbove(const std::function<void()>& write)
{
    std::unique_lock lock(mutex_);
    eraseLocked();
    write();
    changed(lock);
}

void ProgressLine::hold(bool held)
{
    {
        std::lock_guard lock(mutex_);
        held_ = held;
        // When the hold is released, run's loop goes back to its first wait, sees changed_, and
        // draws at once.
        if (!held)
            changed_ = true; // drawn again at once
    }
    wake_.notify_one();
}

void ProgressLine::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        waitingForChange_ = true;
        // The predicate guards against spurious wakeups.
        wake_.wait(lock, [this] { return changed_ || stopping_; });
        waitingForChange_ = false;
        if (stopping_)
            return;
        if (held_) {
            wake_.wait(lock, [this] { return !held_ || stopping_; });
            continue;
        }
        draw();
        // This wait ends early only for stopping_, which caps drawing at one line per interval.
        wake_.wait_for(lock, kDrawInterval, [this] { return stopping_; });
    }
}

int ProgressLine::terminalWidth() const
{
    struct winsize size { };
    // When the ioctl fails, as on something that is not a terminal, the width is 80.
    if (ioctl(fileno(terminal_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultWidth;
}

void ProgressLine::draw()
{
    changed_ = false;
    // One column short of the width, so the cursor never wraps to a new line.
    const QString text = CutToColumns(Text(done_, total_, caption_), terminalWidth() - 1);
    const int columns = TerminalColumns(text);
    // Blanks over what the last line had beyond this one: no escape sequence needed.
    QString line = u'\r' + text;
    // For example, going from 30 shown columns to 20 writes CR, the text, 10 spaces, CR and the
    // text again.
    if (shownColumns_ > columns)
        line += QString(shownColumns_ - columns, u' ') + u'\r' + text;
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), terminal_);
    std::fflush(terminal_);
    shownColumns_ = columns;
    SetStatusLineColumns(columns);
}

void ProgressLine::eraseLocked()
{
    // With nothing shown, nothing is written, so erasing twice does no harm.
    if (shownColumns_ == 0)
        return;
    const QByteArray bytes = (u'\r' + QString(shownColumns_, u' ') + u'\r').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), terminal_);
    std::fflush(terminal_);
    shownColumns_ = 0;
    SetStatusLineColumns(0);
}

} // namespace ptgx::cli
