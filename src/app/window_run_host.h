#pragma once
// The main window as the front end of a run: the report, the "Converting ..." line,
// the controls that a walk hides or locks, and the wait for the run's worker threads
// while the window keeps handling events (it repaints, and Stop can be clicked).
//
// Closing the window during a run: the window asks for the quit (requestQuit), the run
// stops after the file in hand, the engine call in hand is waited for (a failed call
// leaves no temporary file behind), and nothing more is shown or launched.

#include "app/event_loop_waiter.h"
#include "convert/run_host.h"
#include "support/launcher.h"
#include "support/prompts.h"

#include <QElapsedTimer>
#include <memory>

namespace ptgx {

class ConversionRun;

// Answers every request without showing anything, the way a run that is being quit
// needs: no to questions, skip and cancel the rest to an existing file, cancel dialogs.
class QuietPrompts : public Prompts {
public:
    MessageAnswer message(
        const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons) override;
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&) override { return {}; }
    TargetExistsResult askTargetFileExists(const TargetExistsRequest&) override;
    ConvertSingleFileChoice askConvertSingleFile(const ConvertSingleFileRequest&) override { return {}; }
};

class NoLauncher : public Launcher {
public:
    bool open(const QString&) override { return true; }
};

class WindowView;

class WindowRunHost : public RunHost {
public:
    explicit WindowRunHost(WindowView& window);

    void appendReport(const QString& text) override;
    void clearReport() override;
    bool reportIsEmpty() const override;
    void showConvertingFile(const QString& caption) override;
    void hideConvertingFile() override;
    void yield() override;
    Prompts& prompts() override;
    void runSettingsChanged(const RunSettings& settings) override;
    void qualityShown(int quality) override;
    bool warnOnOverwrite(bool setting) override;
    void runActivityChanged(RunActivity activity) override;
    void progress(int done, int total) override;
    WorkWaiter* workWaiter() override { return &waiter_; }

    // Opens what a run hands back (its viewer page); nothing once the program is ending.
    Launcher& launcher();
    RunActivity activity() const { return activity_; }

    // The program is ending: the run stops after the file in hand, and from now on
    // nothing is asked, shown or launched.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }

private:
    WindowView& window_;
    RunActivity activity_ = RunActivity::Idle;
    bool quitRequested_ = false;
    QuietPrompts quietPrompts_;
    NoLauncher noLauncher_;
    EventLoopWaiter waiter_;
    QElapsedTimer sinceEvents_; // since yield() last handled events
};

// A run started by one of the window's handlers, made of the settings read from its
// controls, with the window as its front end. While it lives, the window's Stop and
// closing the window reach it (frmMain::runInHand).
class WindowRun {
public:
    WindowRun(WindowView& window, const RunSettings& settings);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    ConversionRun& run() { return *run_; }

private:
    WindowView& window_;
    std::unique_ptr<ConversionRun> run_;
};

} // namespace ptgx
