#pragma once
// The command line's side of a run: the report goes to standard output with the platform's
// line ends, messages and questions go through TerminalPrompts, the converting label shows
// nothing, and a yield is where Ctrl-C becomes Stop.

#include "cli/cli_io.h"
#include "cli/terminal_prompts.h"
#include "convert/run_host.h"
#include "support/launcher.h"

namespace ptgx::cli {

// The command line starts no browser.
class NoLauncher : public Launcher {
public:
    bool open(const QString&) override { return false; }
};

class CliHost : public RunHost {
public:
    CliHost(const CliIo& io, OverwritePolicy policy);

    void appendReport(const QString& text) override;
    void clearReport() override {}
    bool reportIsEmpty() const override { return !wroteReport_; }
    void showConvertingFile(const QString&) override {}
    void hideConvertingFile() override {}
    void yield() override {}
    bool stopRequested() override;
    Prompts& prompts() override { return prompts_; }
    Launcher& launcher() override { return launcher_; }

private:
    CliIo io_;
    TerminalPrompts prompts_;
    NoLauncher launcher_;
    bool wroteReport_ = false;
    bool pendingCr_ = false;   // a CR ended the last append; its LF may start the next
};

} // namespace ptgx::cli
