#include "window_run_host.h"

#include "window_view.h"

#include "convert/conversion_run.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ptgx {

MessageAnswer QuietPrompts::message(const QString&, const QString&, MessageIcon, MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

TargetExistsResult QuietPrompts::askTargetFileExists(const TargetExistsRequest&)
{
    return {true, true, QString()};
}

WindowRun::WindowRun(WindowView& window, const RunSettings& settings)
    : window_(window), run_(std::make_unique<ConversionRun>(settings, window.runFrontEnd()))
{
    run_->setEngineCallObserver(window.engineCallObserver());
    window_.setRunInHand(run_.get());
}

WindowRun::~WindowRun()
{
    window_.setRunInHand(nullptr);
}

namespace {

// A run frees what it allocated for its files (the listing, the jobs, the engine's
// buffers on the worker threads), scattered between what stays (the report). The C
// library keeps such holes for later; a window that stays open hands them back.
void GiveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

WindowRunHost::WindowRunHost(WindowView& window) : window_(window)
{ }

void WindowRunHost::appendReport(const QString& text)
{
    window_.appendReport(text);
}

void WindowRunHost::clearReport()
{
    window_.clearReport();
}

bool WindowRunHost::reportIsEmpty() const
{
    return window_.reportIsEmpty();
}

void WindowRunHost::showConvertingFile(const QString& caption)
{
    window_.holdConvertingFile(caption, true);
}

void WindowRunHost::hideConvertingFile()
{
    window_.holdConvertingFile(QString(), false);
}

void WindowRunHost::yield()
{
    // Often enough for Stop and the repaints, seldom enough to cost nothing per file.
    constexpr qint64 kEventsEveryMs = 15;
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsEveryMs)
        return;
    window_.handleEvents();
    sinceEvents_.start();
}

Prompts& WindowRunHost::prompts()
{
    // A box shows the report and the progress as they are.
    window_.showHeldRunDisplay();
    return quitRequested_ ? static_cast<Prompts&>(quietPrompts_) : window_.prompts();
}

Launcher& WindowRunHost::launcher()
{
    return quitRequested_ ? static_cast<Launcher&>(noLauncher_) : window_.launcher();
}

void WindowRunHost::runSettingsChanged(const RunSettings& settings)
{
    window_.showRunSettings(settings);
}

void WindowRunHost::qualityShown(int quality)
{
    window_.showQuality(quality);
}

bool WindowRunHost::warnOnOverwrite(bool)
{
    // The box as it stands now: ticked during a run, it protects the next file.
    return window_.warnOnOverwriteChecked();
}

void WindowRunHost::progress(int done, int total)
{
    window_.holdProgress(done, total);
}

void WindowRunHost::runActivityChanged(RunActivity activity)
{
    window_.showHeldRunDisplay();
    const RunActivity previous = activity_;
    activity_ = activity;
    if (activity == RunActivity::Idle)
        window_.holdProgress(0, -1);
    window_.showHeldRunDisplay();
    window_.showRunActivity(activity, previous);
    if (activity == RunActivity::Idle)
        GiveBackFreedMemory();
}

void WindowRunHost::requestQuit()
{
    quitRequested_ = true;
    window_.stopRunInHand();
}

} // namespace ptgx
