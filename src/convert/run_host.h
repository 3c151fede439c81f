#pragma once
// What the run logic (one file, a folder walk, the single-file command) needs from
// the front end that drives it: the report, the "Converting ..." label, a chance to
// handle pending events, the prompts, and how to wait for the files converted on worker
// threads. The main window and the command line each implement it; tests record it.
//
// A run is stopped through its own token (ConversionRun::requestStop, or a front end's
// flag given to ConversionRun::stopWhen); what a run writes a front end shows or opens
// once it has ended (the viewer page is handed back).

#include "convert/run_settings.h"
#include "convert/work_waiter.h"

#include <QString>

namespace ptgx {

class Prompts;

// What a walk is doing, for a front end that shows Stop and hides what would start
// another walk.
enum class RunActivity {
    Idle, // no walk: Stop hidden, everything back as before the walk
    Listing, // listing a folder (operations 0 and 1)
    Batch, // converting a folder (operation 2)
    SingleFile, // the single-file command (operation 3)
};

class RunHost {
public:
    virtual ~RunHost() = default;

    // The report: writers only append; lines end in CR LF.
    virtual void appendReport(const QString& text) = 0;
    virtual void clearReport() = 0;
    virtual bool reportIsEmpty() const = 0;

    // The "Converting <name> (<size>)" label, visible only around one engine call.
    virtual void showConvertingFile(const QString& caption) = 0;
    virtual void hideConvertingFile() = 0;

    // Let the window system handle pending events once (repaint, a click on Stop)
    // with the end of the report in view. A front end without events does nothing.
    virtual void yield() = 0;

    virtual Prompts& prompts() = 0;

    // The run moved its folders or formats (the single-file command works in the chosen
    // file's folder and shows each output format as it converts): a front end may show
    // them. Nothing else of the settings is shown back.
    virtual void runSettingsChanged(const RunSettings& /*settings*/) { }
    // A single-file run wrote an output of a format that takes a quality, at this
    // quality: the window's quality box shows it.
    virtual void qualityShown(int /*quality*/) { }

    // Whether to ask before replacing an existing output, asked for each file just
    // before its overwrite check. `setting` is what the run was started with; the window
    // answers with its warning box as it stands now.
    virtual bool warnOnOverwrite(bool setting) { return setting; }

    // A walk started or ended (Idle).
    virtual void runActivityChanged(RunActivity /*activity*/) { }

    // Files done so far of the number found, after every file of a walk.
    virtual void progress(int /*done*/, int /*total*/) { }

    // How the run waits for its conversions on worker threads; null: it sleeps until one
    // ends. The window hands out one that keeps its events handled meanwhile.
    virtual WorkWaiter* workWaiter() { return nullptr; }
};

} // namespace ptgx
