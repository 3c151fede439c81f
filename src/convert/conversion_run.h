#pragma once
// Converts or lists one file of a run (ProcessFile) and keeps the run's viewer page.
//
// A file goes through three phases, which the ordered scheduler (ordered_conversions.h)
// drives for every run, a run of one file (ProcessFile) included:
//   prepareFile  - report the name, build the output name, take the overwrite decision,
//                  read the input size, open the viewer page; on the thread of the
//                  front end, in listing order.
//   convertFile  - the engine call, the output's size and the text that reports the
//                  result; touches neither the run state nor the host, so several
//                  prepared files may be converted on different threads.
//   finishFile   - write the report text and the viewer blocks, and give the result;
//                  on the thread of the front end, in listing order.
// A job whose report is held keeps its text until releaseReport, so parallel conversions
// write the same report as one converting a file after the other, each file's text as
// soon as every earlier file is reported.

#include "convert/convert_graphics_file.h"
#include "convert/file_job.h"
#include "convert/file_report.h"
#include "convert/output_names.h"
#include "convert/protected_targets.h"
#include "convert/run_settings.h"
#include "convert/run_viewer_page.h"

#include "support/file_name.h"
#include "support/folder_chain.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace ptgx {

class DecodedInput;
class FolderHandle;
class RunHost;

// One run: what it was asked to do, how it is going, its viewer page and its front end.
// Made for each run by the front end that starts it.
class ConversionRun {
public:
    ConversionRun(const RunSettings& settings, RunHost& host, ViewerPage::Opener pageOpener = {});

    // The single-file command moves the run's folders and input format to the chosen
    // file's; a front end learns of it through runSettingsChanged.
    RunSettings& settings() { return settings_; }
    const RunSettings& settings() const { return settings_; }
    RunProgress& progress() { return progress_; }
    const RunProgress& progress() const { return progress_; }
    RunHost& host() { return host_; }

    // Stop after the files being converted (the window's Stop, closing the window).
    void requestStop() { progress_.stop.request(); }
    // The same whenever `flag` says so: a front end's own stop flag (the command line's
    // Ctrl-C), polled on any thread, the run's workers included. Given before the run.
    void stopWhen(std::function<bool()> flag) { progress_.stop.setSource(std::move(flag)); }
    bool stopRequested() const { return progress_.stop.requested(); }
    // Lets the front end handle its events once.
    void yield();

    // The one file through the ordered scheduler with one worker; the front end handles its
    // events (WorkWaiter) while it is converted.
    FileResult ProcessFile(Operation operation, const FileName& fileName, const QString& qualitySuffix);
    // The same for a name given as text (a file dialog's, a test's).
    FileResult ProcessFile(Operation operation, const QString& fileName, const QString& qualitySuffix);
    // Why the last ProcessFile returned FileResult::Error.
    const std::optional<Error>& lastError() const { return lastError_; }

    // The request for a file of this run as its settings stand: its output format and
    // quality are the run's.
    FileRequest requestFor(Operation operation, const FileName& fileName, const QString& qualitySuffix) const;

    // `reportHeld`: an earlier file of the run is not reported yet.
    FileJob prepareFile(const FileRequest& request, bool reportHeld = false);
    // A folder of a batch run's tree that could not be read ("a/b/"), reported and counted
    // in the walk's order as a file whose reading failed.
    FileJob unreadableFolderJob(const QByteArray& folder, const QString& why, bool reportHeld = false);
    void convertFile(FileJob& job) const;
    // The same from an input decoded once for several outputs of a single-file run.
    void convertFile(FileJob& job, DecodedInput& input) const;
    FileResult finishFile(FileJob& job);
    // A file converted after the run ended at an earlier one, never to be reported: an
    // output it made where nothing stood is removed (a run converting one file after the
    // other never wrote it). One that replaced a file cannot be taken back and stays.
    void takeBack(const FileJob& job);
    // Writes what the job's report held back; from now on its text goes straight on.
    void releaseReport(FileJob& job);

    // Creates the page for a run whose first file is inputPath. False when there is
    // none for this run (no free name, or it could not be made: then a message says so).
    bool OpenViewerPage(const QByteArray& inputPath);
    // Writes the tail, gives the page its name (the first free one now; viewerFilepath
    // follows) and reports it ("Viewer file: ..."); a page without images is dropped.
    void CloseViewerPage();

    // Whether the user is asked before an existing file at outputPath is replaced: the
    // window's warning box as it stands now, and for a single-file conversion its
    // dialog's box (which also protects the input file itself).
    bool warnsBeforeReplacing(Operation operation, const QByteArray& inputPath, const QByteArray& outputPath);

    // The names (in the input folder) of every input of a batch run: no output may replace
    // one of them other than its own input, whatever the overwrite setting.
    void setRunInputs(QSet<QByteArray> names) { protectedTargets_.setRunInputs(std::move(names)); }

    // Each output takes its input's modification time (off unless asked for).
    void setKeepTime(bool keep) { keepTime_ = keep; }
    // An input of a batch run that is not there is a failed read of that file, and the run
    // goes on (files given as a list), instead of an error that ends the walk (a file of a
    // folder's listing that vanished).
    void setMissingInputFails(bool fails) { missingInputFails_ = fails; }
    // Called with every file as it is finished, in listing order (a machine-readable
    // report).
    void setFinishObserver(std::function<void(const FileJob&)> observer)
    {
        finishObserver_ = std::move(observer);
    }

    // Sees every engine call of this run (tests).
    void setEngineCallObserver(EngineCallObserver* observer) { observer_ = observer; }
    EngineCallObserver* engineCallObserver() const { return observer_; }

private:
    std::shared_ptr<const FolderHandle> heldOutputFolder();
    std::shared_ptr<const FolderHandle> heldInputFolder();
    // The held folders of a file in a subfolder ("a/b/"); false when one cannot be reached
    // (the job then failed).
    bool holdSubfolders(FileJob& job, const QByteArray& subfolder);
    void append(FileJob& job, const QString& text);
    // The overwrite check and the question: false when the job's result is settled.
    bool settleTarget(FileJob& job);
    void refuseTarget(FileJob& job, const QString& what);

    RunSettings settings_;
    RunProgress progress_;
    RunHost& host_;
    RunViewerPage page_;
    EngineCallObserver* observer_ = nullptr;
    std::optional<Error> lastError_;
    ProtectedTargets protectedTargets_;
    std::shared_ptr<const FolderHandle> outputFolder_;
    std::shared_ptr<const FolderHandle> inputFolder_;
    // The subfolders ("a/b/") of the file in hand below the output and the input folder.
    FolderChain outputSubfolders_ {FolderChain::Kind::Outputs};
    FolderChain inputSubfolders_ {FolderChain::Kind::Inputs};
    bool keepTime_ = false;
    bool missingInputFails_ = false;
    std::function<void(const FileJob&)> finishObserver_;
};

} // namespace ptgx
