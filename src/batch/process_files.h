#pragma once
// The folder walk behind a batch run and the two listings (ProcessFiles), and the batch
// run as "Convert files" starts it once the input has passed its checks.

#include "batch/folder_tree.h"
#include "batch/shard.h"
#include "convert/conversion_run.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace ptgx {

struct WalkOptions {
    // Ask "Clear report window first?" when the report holds text (the window does; the
    // command line, whose report is its standard output, does not).
    bool askClearReport = true;
    // Files converted at the same time by the ordered scheduler's workers
    // (convert/ordered_conversions.h). 1 converts one file after the other; with more the
    // report, the files, the page and the summary are the same, Stop included.
    int jobs = 1;
};

// Which files of the input folder a batch run takes (the command line's options).
struct WalkSelection {
    // The folder's whole tree (batch/folder_tree.h): files are named by their paths below
    // it, outputs go to the same paths below the output folder.
    bool recursive = false;
    // Only the files of this shard (batch/shard.h); the count and the summary are the shard's.
    std::optional<Shard> shard;
    // Called as each subfolder of the tree is about to be read (tests change the tree there).
    BeforeOpeningFolder beforeOpeningFolder;
    // The files to take, by their paths below the input folder, instead of a walk of it
    // (a list made elsewhere): those of the input format, in the order given. Outputs go
    // to the same paths below the output folder, as in a tree. A listed file that is not
    // there is reported as a failed read and counted; the run goes on.
    std::optional<QList<QByteArray>> listedFiles;
};

struct WalkResult {
    bool walked = false; // the working pass ran (files were found, no error before it)
    bool endedByError = false; // an error ended the walk ("Error" box shown)
    std::int64_t found = 0; // matching files in the folder (in the shard)
    std::int64_t done = 0; // files listed or converted
    std::int64_t kept = 0; // files not converted because their output was already there
    bool stopped = false; // Stop was pressed during the walk

    bool allDone() const { return walked && !endedByError && done == found; }
    // Every file has its output: converted now or kept from before (a run again after a
    // partial one, a shard's retry).
    bool complete() const { return walked && !endedByError && done + kept == found; }
};

// Walks the input folder (operations 0 and 2) or the output folder (operation 1) over one
// sorted listing, calling ProcessFile for every file of the format.
// Shows "No files", asks about clearing the report, reports each file, Stop, the summary
// line and, for a batch run, the closing message. The run's stop token is cleared at the
// start and tested after every file; the host's yield() is where Stop can be pressed.
WalkResult ProcessFiles(ConversionRun& run, Operation operation, const WalkOptions& options = {},
    const WalkSelection& selection = {});

struct BatchOutcome {
    WalkResult walk;
    QString viewerPage; // the finished page to show, or "" when there is none
};

// A batch run after the input checks: the walk, then the viewer page finished and closed
// (also when the run was stopped or ended by an error). viewerPage names it when it holds
// images; the caller shows it (the window opens it in the browser).
BatchOutcome RunBatch(
    ConversionRun& run, const WalkOptions& options = {}, const WalkSelection& selection = {});

} // namespace ptgx
