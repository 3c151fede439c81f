#pragma once
// The main window's side of a run: the report window, the "Converting ..." line and its
// progress bar, the window's prompts and launcher, and the controls a walk hides or
// locks. The engine call runs on a worker thread while the window keeps handling its
// events, so it repaints and Stop can be clicked during a long conversion.

#include "convert/run_host.h"

class frmMain;

namespace ptgx {

class WindowRunHost : public RunHost {
public:
    explicit WindowRunHost(frmMain& window) : window_(window) {}

    void appendReport(const QString& text) override;
    void clearReport() override;
    bool reportIsEmpty() const override;
    void showConvertingFile(const QString& caption) override;
    void hideConvertingFile() override;
    void yield() override;
    Prompts& prompts() override;
    Launcher& launcher() override;
    void runStateChanged() override;
    void runActivityChanged(RunActivity activity) override;
    void progress(int done, int total) override;
    ConversionOutcome runConversion(const std::function<ConversionOutcome()>& work) override;

private:
    frmMain& window_;
};

} // namespace ptgx
