#pragma once
// Converts or lists one file of a run (ProcessFile) and keeps the run's viewer page.
//
// ProcessFile works in three phases that a caller may also drive one by one:
//   prepareFile  - report the name, build the output name, take the overwrite decision,
//                  read the input size, show "Converting ...", open the viewer page;
//                  on the thread of the front end, in listing order.
//   convertFile  - the engine call, the output's size and the text that reports the
//                  result; touches neither the run state nor the host, so several
//                  prepared files may be converted on different threads.
//   finishFile   - hide the label, write the report text and the viewer blocks, and
//                  give the result; on the thread of the front end, in listing order.
// A job whose report is held keeps its text until releaseReport, so parallel conversions
// write the same report as a sequential run, each file's text as soon as every earlier
// file is reported. With ReportTiming::Deferred the label is left to the caller, which
// has several files in hand.

#include "convert/convert_graphics_file.h"
#include "convert/run_settings.h"
#include "convert/viewer_page.h"

#include "support/file_name.h"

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

// What a run does with each file. The numbers are those a front end may show or store.
enum class Operation {
    ListInputFolder = 0, // report each file's size
    ListOutputFolder = 1,
    BatchConversion = 2,
    SingleFileConversion = 3,
};

// What became of one file, and so of the run.
enum class FileResult {
    Done = 1, // listed or converted
    NotDone = 0, // skipped or failed; the run goes on
    StopRun = -1, // the whole run stops
    // A file of a listing or a batch run could not be read (it vanished): the walk ends
    // with an "Error" box showing the job's errorDescription. A single-file run never
    // gets this: there the missing file is reported as a read failure of its conversion.
    Error = -2,
};

// Immediate: the file is converted where it is prepared (ProcessFile), which shows the
// "Converting" caption and lets the front end handle its events around the engine call.
// Deferred: a scheduler converts it on a worker and shows the caption itself.
enum class ReportTiming { Immediate, Deferred };

// A bare file name as the file system gives it (bytes; see support/file_name.h).
struct FileName {
    explicit FileName(QByteArray name) : bytes(std::move(name)) { }
    QByteArray bytes;
};

// One output to make, stated in full: nothing of it is read from the run's settings
// once the request is made.
struct FileRequest {
    Operation operation = Operation::BatchConversion;
    QByteArray fileName; // as given, without folder
    std::optional<ImageFormat> outputFormat;
    int quality = kDefaultQuality;
    QString qualitySuffix; // single-file conversions: goes into the output name as _qNN
    int engineThreads = 1; // threads the engine may use for this one conversion
};

// One file between the phases. Paths are the bytes the file system uses; the report and
// the messages show them as text.
struct FileJob {
    Operation operation = Operation::BatchConversion;
    QByteArray fileName; // as given, without folder
    QString displayName; // fileName as text, shown safely
    QString qualitySuffix;
    ReportTiming timing = ReportTiming::Immediate;
    // The report text is kept in pendingReport until released: an earlier file of the
    // run has not been reported yet.
    bool reportHeld = false;

    QByteArray inputPath;
    QByteArray outputPath;
    QString outputName; // lower-cased file name of outputPath, as text
    QString inputSizeText;
    qint64 inputSize = 0;
    std::optional<ImageFormat> outputFormat;
    std::optional<ImageFormat> inputFormat;
    int quality = 0;
    ReplaceRule replaceRule = ReplaceRule::NoReplace; // from the overwrite check
    int engineThreads = 1; // threads the engine may use for this one conversion
    std::shared_ptr<const FolderHandle> outputFolder; // the run's, held since its start

    bool needsConversion = false; // prepareFile left the engine call to do
    bool hasOutcome = false; // outcome holds a conversion's result to report
    ConversionOutcome outcome; // set by convertFile
    bool described = false; // resultText, outputSizeText and result follow outcome
    QString resultText; // the report text after the name
    QString outputSizeText;
    bool setsQuality = false; // a JPG of a single-file run: the quality box shows its quality
    FileResult result = FileResult::NotDone; // final once finishFile has run
    QString errorDescription; // with FileResult::Error
    QString pendingReport; // text held back (reportHeld)
    qint64 milliseconds = 0; // the engine call's wall time
    qint64 outputSize = -1; // of a written output, else -1
    QString note; // why a file was not converted without a failure ("Existing PNG file not overwritten.")

    bool singleFileOperation() const { return operation == Operation::SingleFileConversion; }
    // "Converting photo.bmp (1,234 bytes)"
    QString convertingCaption() const;
};

// The output name of a file: photo.BMP -> photo.jpg; photo.jpeg -> photo.jpg; with a
// suffix photo_q75.jpg. Lower-cased as LowerFileName does.
QByteArray OutputNameFor(const QByteArray& fileName, ImageFormat outputFormat, const QString& suffix);

// The output name of a file given by its path below the input folder ("2019/Photo.BMP"):
// the same folders, then OutputNameFor of its name ("2019/photo.jpg"). A bare name gives
// what OutputNameFor gives.
QByteArray OutputRelativeName(
    const QByteArray& relativePath, ImageFormat outputFormat, const QString& suffix);

// "1,234 bytes": whole number with the user's digit grouping.
QString SizeText(qint64 size);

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
    bool stopRequested() const { return progress_.stop.requested(); }
    // Lets the front end handle its events once.
    void yield();

    FileResult ProcessFile(Operation operation, const FileName& fileName, const QString& qualitySuffix);
    // The same for a name given as text (a file dialog's, a test's).
    FileResult ProcessFile(Operation operation, const QString& fileName, const QString& qualitySuffix);
    // Why the last ProcessFile returned FileResult::Error.
    const QString& errorDescription() const { return lastError_; }

    // The request for a file of this run as its settings stand: its output format and
    // quality are the run's.
    FileRequest requestFor(Operation operation, const FileName& fileName, const QString& qualitySuffix) const;

    FileJob prepareFile(
        const FileRequest& request, ReportTiming timing = ReportTiming::Immediate, bool reportHeld = false);
    void convertFile(FileJob& job) const;
    // The same from an input decoded once for several outputs of a single-file run.
    void convertFile(FileJob& job, DecodedInput& input) const;
    FileResult finishFile(FileJob& job);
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
    void setRunInputs(QSet<QByteArray> names) { runInputs_ = std::move(names); }
    // The target names another input of the run than the job's own.
    bool targetIsAnotherInput(const FileJob& job) const;
    // A file of this run was written at the path (A.BMP and a.bmp both give a.png).
    bool isOutputOfThisRun(const QByteArray& path) const;

    // Each output takes its input's modification time (off unless asked for).
    void setKeepTime(bool keep) { keepTime_ = keep; }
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
    // The held folder below the output folder for a file in a subfolder ("a/b/"), made
    // as needed; none with the reason in `why`.
    std::shared_ptr<const FolderHandle> heldOutputSubfolder(const QByteArray& subfolder, QString& why);
    void append(FileJob& job, const QString& text);
    bool refuseTarget(FileJob& job, const QString& why);
    bool writeViewerBlocks(FileJob& job, const QString& outputSizeText);
    void dropViewerPage(const QString& why);

    RunSettings settings_;
    RunProgress progress_;
    RunHost& host_;
    ViewerPage page_;
    EngineCallObserver* observer_ = nullptr;
    QString lastError_;
    QSet<QByteArray> runInputs_;
    QSet<FileIdentity> outputsWritten_;
    std::shared_ptr<const FolderHandle> outputFolder_;
    // Subfolders of the output folder ("a/b/") as made or found, or why they could not be.
    std::map<QByteArray, std::shared_ptr<const FolderHandle>> outputSubfolders_;
    std::map<QByteArray, QString> failedSubfolders_;
    bool keepTime_ = false;
    std::function<void(const FileJob&)> finishObserver_;
};

} // namespace ptgx
