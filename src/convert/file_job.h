#pragma once
// One file of a run between the phases of its conversion (see conversion_run.h): what
// was asked, where it reads and writes, where it stands, and what the report says of it.

#include "convert/convert_graphics_file.h"
#include "convert/run_settings.h"
#include "support/error.h"
#include "support/file_name.h"
#include "support/image_format.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace ptgx {

class FolderHandle;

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
    // with an "Error" box showing the job's error. A single-file run never gets this:
    // there the missing file is reported as a read failure of its conversion.
    Error = -2,
};

// A bare file name as the file system gives it (bytes; see support/file_name.h).
struct FileName {
    explicit FileName(QByteArray name) : bytes(std::move(name)) { }
    QByteArray bytes;
};

// One output to make, stated in full: nothing of it is read from the run's settings
// once the request is made.
struct FileRequest {
    Operation operation = Operation::BatchConversion;
    QByteArray fileName; // as given, without folder (a path below it in a tree)
    std::optional<ImageFormat> outputFormat;
    int quality = kDefaultQuality;
    QString qualitySuffix; // single-file conversions: goes into the output name as _qNN
    int engineThreads = 1; // threads the engine may use for this one conversion
    // An output that appears while the file is converted (another process made it) is
    // kept, as one found there at the check would be (RunSettings::keepTargetsThatAppear).
    bool keepsTargetThatAppears = false;
};

// Where a file's conversion reads and writes, as the overwrite check left it. Paths are
// the bytes the file system uses; the report shows them as text.
struct FileTarget {
    QByteArray inputPath;
    QByteArray outputPath;
    QString outputName; // the lower-cased name of outputPath below the output folder, shown
    std::shared_ptr<const FolderHandle> outputFolder; // the run's, held since its start
    // The folder the input lies in, held, for a file below the input folder (a tree);
    // none for a file directly in it.
    std::shared_ptr<const FolderHandle> inputFolder;
    ReplaceRule replaceRule = ReplaceRule::NoReplace;
};

// Where a file stands between the phases.
enum class JobStage {
    Settled, // its result is given: listed, skipped, refused, or an error that ends the walk
    Failed, // it failed before any engine call (its input is gone, its folder cannot be
            // made): reported as a failed conversion
    ToConvert, // the engine call is to come
    Converted, // the engine call gave its outcome
};

// What the report says of an outcome, worked out once (on a worker, when converted there).
struct OutcomeReport {
    QString text; // after the file's name: " -> photo.png [OK]" CR LF, or the failure block
    qint64 outputSize = -1; // of a written output, else -1
    std::optional<FileIdentity> written; // the output as found just after it was written
};

struct FileJob {
    FileRequest request;
    std::optional<ImageFormat> inputFormat; // the run's
    JobStage stage = JobStage::Settled;
    FileTarget target;
    qint64 inputSize = 0; // read before the engine call

    ConversionOutcome outcome; // with Failed and Converted
    qint64 milliseconds = 0; // the engine call's wall time
    std::optional<OutcomeReport> described; // the outcome worked out for the report
    FileResult result = FileResult::NotDone; // final once finishFile has run
    std::optional<Error> error; // with FileResult::Error
    QString note; // why a file was not converted without a failure ("Existing PNG file not overwritten.")
    // The output already there was kept: it stood there at the check and was not to be
    // replaced, or it appeared during the conversion (FileRequest::keepsTargetThatAppears).
    bool kept = false;
    // The report text while an earlier file of the run is not reported yet.
    std::optional<QString> heldReport;

    bool callsEngine() const { return stage == JobStage::ToConvert || stage == JobStage::Converted; }
    bool hasOutcome() const { return stage == JobStage::Failed || stage == JobStage::Converted; }
    bool singleFileOperation() const { return request.operation == Operation::SingleFileConversion; }
    // The size of a written output, else -1.
    qint64 outputSize() const { return described ? described->outputSize : -1; }
    // The name as given, safe to show.
    QString shownName() const;
    // "Converting photo.bmp (1,234 bytes)"
    QString convertingCaption() const;
};

} // namespace ptgx
