#include "window_run_host.h"

#include "frmMain.h"

#include "convert/conversion_run.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <atomic>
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

ConversionOutcome RunWhileHandlingEvents(ConversionPool& engineThread, WorkWaiter& waiter,
                                         const std::function<ConversionOutcome()>& work)
{
    std::atomic<bool> done{false};
    ConversionOutcome outcome;
    engineThread.submit([&] {
        outcome = work();
        done.store(true, std::memory_order_release);
    });
    // The wait also goes on when the application exits meanwhile: the call in hand is
    // finished, so its output is either complete or not there at all.
    while (!done.load(std::memory_order_acquire))
        waiter.wait();
    return outcome;
}

WindowRun::WindowRun(frmMain& window, const RunSettings& settings)
    : window_(window), run_(std::make_unique<ConversionRun>(settings, window.runHost()))
{
    run_->setEngineCallObserver(window.engineCallObserver_);
    window_.runInHand_ = run_.get();
}

WindowRun::~WindowRun()
{
    window_.runInHand_ = nullptr;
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

WindowRunHost::WindowRunHost(frmMain& window) : window_(window) {}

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
    QCoreApplication::processEvents();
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

void WindowRunHost::jpgQualityShown(int quality)
{
    window_.txbQuality->setText(QString::number(quality));
}

bool WindowRunHost::warnOnOverwrite(bool)
{
    // The box as it stands now: ticked during a run, it protects the next file.
    return window_.chkWarnOnOverwrite->isChecked();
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
    const bool running = activity != RunActivity::Idle;
    window_.cmdStop->setVisible(running);
    window_.lblOnlineDocumentation->setVisible(!running);
    if (activity == RunActivity::Batch || activity == RunActivity::SingleFile) {
        window_.cmdConvertSingleFile->hide();
        window_.lblTopLine->hide();
    } else if (!running && previous != RunActivity::Listing) {
        window_.cmdConvertSingleFile->show();
        window_.lblTopLine->setVisible(window_.cmdConvertSingleFile->isVisible());
    }
    lockControls(running);
    if (running) {
        window_.cmdStop->setEnabled(true);
        window_.cmdStop->setFocus(Qt::OtherFocusReason);
    } else {
        window_.holdProgress(0, -1);
        window_.showHeldRunDisplay();
        GiveBackFreedMemory();
    }
    window_.update();
}

void WindowRunHost::lockControls(bool locked)
{
    // What would start another walk or change the folders, formats or quality of the
    // run in hand waits until the run is over. Stop, the report and the options stay.
    for (QWidget* control : {static_cast<QWidget*>(window_.cmdConvertFiles),
                             static_cast<QWidget*>(window_.cmdConvertSingleFile),
                             static_cast<QWidget*>(window_.txbQuality)})
        control->setEnabled(!locked);
    for (int side = 0; side < 2; ++side) {
        window_.cmdList[side]->setEnabled(!locked);
        window_.cmdFolderForImages[side]->setEnabled(!locked);
        window_.txbFolderForImages[side]->setEnabled(!locked);
        window_.cmdClearFolderForImages[side]->setEnabled(!locked);
        window_.cboFileFormat[side]->setEnabled(!locked);
        window_.cmdSaveState[side]->setEnabled(!locked);
    }
}

ConversionOutcome WindowRunHost::runConversion(const std::function<ConversionOutcome()>& work)
{
    conversionInHand_ = true;
    if (!engineThread_)
        engineThread_ = std::make_unique<ConversionPool>(1, [this] { waiter_.wake(); });
    ConversionOutcome outcome = RunWhileHandlingEvents(*engineThread_, waiter_, work);
    conversionInHand_ = false;
    return outcome;
}

void WindowRunHost::requestQuit()
{
    quitRequested_ = true;
    window_.stopRunInHand();
}

} // namespace ptgx
