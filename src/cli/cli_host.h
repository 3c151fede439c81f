#pragma once
// The command line's side of a run: the report goes to standard output with the platform's
// line ends, messages and questions go through TerminalPrompts, the converting label shows
// in the progress line where there is one, and Ctrl-C becomes Stop where the run asks
// whether to stop.
//
// When the report cannot be written (a closed pipe, a full disk, the file-size limit),
// standard error says so once, the run stops after the files in hand as on Stop, and
// the rest of the report, its summary among it, goes to standard error.

#include "cli/cli_io.h"
#include "cli/progress_line.h"
#include "cli/terminal_prompts.h"
#include "convert/run_host.h"

#include <atomic>
#include <memory>

namespace ptgx::cli {

class CliHost : public RunHost {
public:
    CliHost(const CliIo& io, OverwritePolicy policy);
    ~CliHost() override;

    // Shows the progress line during the run when io.progressLine says so. A walk reports
    // its counts itself; otherwise `conversions` is the number planned, and each finished
    // engine call counts one.
    void showProgressLine(int conversions = 0);
    // The report could not be written whole.
    bool reportFailed() const { return reportFailed_.load(); }

    // --report jsonl: the report's text is not written; the run's records are, one per
    // line, through writeRecord.
    void setTextReport(bool shown) { textReport_ = shown; }
    void writeRecord(const QByteArray& line);

    void appendReport(const QString& text) override;
    void clearReport() override { }
    bool reportIsEmpty() const override { return !wroteReport_; }
    void showConvertingFile(const QString& caption) override;
    void hideConvertingFile() override;
    void yield() override { }
    // Ctrl-C, or a report that could not be written: the run is to stop (given to it
    // through ConversionRun::stopWhen). Safe on any thread.
    bool stopRequested() const;
    void progress(int done, int total) override;
    Prompts& prompts() override { return prompts_; }

private:
    void reportWriteFailed(int error, const QString& lost);
    void writeReportText(const QString& text); // whole lines

    CliIo io_;
    TerminalPrompts prompts_;
    bool wroteReport_ = false;
    bool textReport_ = true;
    bool pendingCr_ = false; // a CR ended the last append; its LF may start the next
    QString heldLine_; // the report's last line, not yet ended
    std::atomic<bool> reportFailed_ {false}; // read by the run's workers too
    std::unique_ptr<ProgressLine> progress_;
    bool countsConversions_ = false;
    int conversionsDone_ = 0;
    int conversionsPlanned_ = 0;
};

} // namespace ptgx::cli
