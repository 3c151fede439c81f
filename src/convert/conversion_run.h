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
// With ReportTiming::Deferred the report text of prepareFile is kept in the job and
// appended by finishFile, so parallel conversions write the same report as a
// sequential run; the label is then left to the caller, which has several files in hand.

#include "convert/convert_graphics_file.h"
#include "convert/run_settings.h"
#include "convert/viewer_page.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <utility>

namespace ptgx {

class DecodedInput;
class FolderHandle;
class RunHost;

// Operation codes.
constexpr int kListInputFolder = 0;
constexpr int kListOutputFolder = 1;
constexpr int kBatchConversion = 2;
constexpr int kSingleFileConversion = 3;

// Results of ProcessFile.
constexpr int kFileDone = 1; // listed or converted
constexpr int kFileNotDone = 0; // skipped or failed; the run goes on
constexpr int kStopRun = -1; // the whole run stops
// A file of a listing or a batch run could not be read (it vanished): the walk ends
// with an "Error" box showing errorDescription(). A single-file run never gets this:
// there the missing file is reported as a read failure of its conversion.
constexpr int kFileError = -2;

enum class ReportTiming { Immediate, Deferred };

// A bare file name as the file system gives it (bytes; see support/file_name.h).
struct FileName {
    explicit FileName(QByteArray name) : bytes(std::move(name)) { }
    QByteArray bytes;
};

// One file between the phases. Paths are the bytes the file system uses; the report and
// the messages show them as text.
struct FileJob {
    int operation = 0;
    QByteArray fileName; // as given, without folder
    QString displayName; // fileName as text
    bool singleFileOperation = false;
    QString qualitySuffix;
    ReportTiming timing = ReportTiming::Immediate;

    QByteArray inputPath;
    QByteArray outputPath;
    QString outputName; // lower-cased file name of outputPath, as text
    QString inputSizeText;
    qint64 inputSize = 0;
    QString outputFormat; // names of the run's formats at prepare time
    QString inputFormat;
    int quality = 0;
    ReplaceRule replaceRule = ReplaceRule::NoReplace; // from the overwrite check
    std::shared_ptr<const FolderHandle> outputFolder; // the run's, held since its start

    bool needsConversion = false; // prepareFile left the engine call to do
    bool hasOutcome = false; // outcome holds a conversion's result to report
    ConversionOutcome outcome; // set by convertFile
    bool described = false; // resultText, outputSizeText and result follow outcome
    QString resultText; // the report text after the name
    QString outputSizeText;
    bool setsQuality = false; // a JPG of a single-file run: the quality box shows its quality
    int result = kFileNotDone; // final once finishFile has run
    QString errorDescription; // with kFileError
    QString pendingReport; // Deferred: text not yet appended
};

// The output name of a file: photo.BMP -> photo.jpg; photo.jpeg -> photo.jpg; with a
// suffix photo_q75.jpg. Lower-cased as LowerFileName does.
QByteArray OutputNameFor(const QByteArray& fileName, const QString& outputFormat, const QString& suffix);

// "1,234 bytes": whole number with the user's digit grouping.
QString SizeText(qint64 size);

// One run: what it was asked to do, how it is going, its viewer page and its front end.
// Made for each run by the front end that starts it.
class ConversionRun {
public:
    ConversionRun(const RunSettings& settings, RunHost& host, ViewerPage::Opener pageOpener = {});

    // The run logic moves the folders and formats of a single-file run and sets the
    // quality of each conversion; a front end learns of it through runSettingsChanged.
    RunSettings& settings() { return settings_; }
    const RunSettings& settings() const { return settings_; }
    RunProgress& progress() { return progress_; }
    const RunProgress& progress() const { return progress_; }
    RunHost& host() { return host_; }

    // Stop after the file in hand (the window's Stop, closing the window).
    void requestStop() { progress_.stopRequested = true; }
    // Lets the front end handle its events once, then takes a stop it was asked for.
    void yield();

    // 1 (kFileDone), 0 (kFileNotDone), -1 (kStopRun) or kFileError.
    int ProcessFile(
        int operation, const FileName& fileName, bool singleFileOperation, const QString& qualitySuffix);
    // The same for a name given as text (a file dialog's, a test's).
    int ProcessFile(
        int operation, const QString& fileName, bool singleFileOperation, const QString& qualitySuffix);
    // Why the last ProcessFile returned kFileError.
    const QString& errorDescription() const { return lastError_; }

    FileJob prepareFile(int operation, const FileName& fileName, bool singleFileOperation,
        const QString& qualitySuffix, ReportTiming timing = ReportTiming::Immediate);
    void convertFile(FileJob& job) const;
    // The same from an input decoded once for several outputs of a single-file run.
    void convertFile(FileJob& job, DecodedInput& input) const;
    int finishFile(FileJob& job);

    // Creates the page for a run whose first file is inputPath. False when there is
    // none for this run (no free name, or it could not be made: then a message says so).
    bool OpenViewerPage(const QByteArray& inputPath);
    // Writes the tail, gives the page its name (the first free one now; viewerFilepath
    // follows) and reports it ("Viewer file: ..."); a page without images is dropped.
    void CloseViewerPage();

    // The names (in the input folder) of every input of a batch run: no output may replace
    // one of them other than its own input, whatever the overwrite setting.
    void setRunInputs(QSet<QByteArray> names) { runInputs_ = std::move(names); }
    // The target names another input of the run than the job's own.
    bool targetIsAnotherInput(const FileJob& job) const;

    // Sees every engine call of this run (tests).
    void setEngineCallObserver(EngineCallObserver* observer) { observer_ = observer; }
    EngineCallObserver* engineCallObserver() const { return observer_; }

private:
    std::shared_ptr<const FolderHandle> heldOutputFolder();
    void append(FileJob& job, const QString& text);
    bool writeViewerBlocks(FileJob& job, const QString& outputSizeText);
    void dropViewerPage(const QString& why);

    RunSettings settings_;
    RunProgress progress_;
    RunHost& host_;
    ViewerPage page_;
    EngineCallObserver* observer_ = nullptr;
    QString lastError_;
    QSet<QByteArray> runInputs_;
    std::shared_ptr<const FolderHandle> outputFolder_;
};

} // namespace ptgx
