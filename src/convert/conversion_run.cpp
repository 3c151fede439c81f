#include "convert/conversion_run.h"

#include "convert/decoded_input.h"
#include "convert/file_report.h"
#include "convert/ordered_conversions.h"
#include "convert/run_host.h"
#include "support/file_name.h"
#include "support/folder_handle.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <QElapsedTimer>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ptgx {

namespace {

constexpr std::uint32_t kDialogBackColor = 0xFFFFC0;

// The engine call for a prepared job, timed.
template <typename Call> void TimedConversion(FileJob& job, Call call)
{
    QElapsedTimer timer;
    timer.start();
    job.outcome = call();
    job.milliseconds = timer.elapsed();
    job.stage = JobStage::Converted;
}

// Whether something stands at the job's output, looked up through the held output folder
// where the output lies in it.
bool OutputExists(const FileTarget& target)
{
    if (target.outputFolder)
        if (const auto name = target.outputFolder->nameOf(target.outputPath))
            return target.outputFolder->fileExists(*name);
    return FileExistsAt(target.outputPath);
}

// A failure found before the engine call, reported as the conversion's.
void FailBeforeConversion(FileJob& job, FailedSide side, const QString& message)
{
    job.outcome = ConversionOutcome::failure(side, message);
    job.stage = JobStage::Failed;
}

} // namespace

QString FileJob::shownName() const
{
    return ShownText(request.fileName);
}

QString FileJob::convertingCaption() const
{
    return QStringLiteral("Converting ") + shownName() + QStringLiteral(" (") + SizeText(inputSize) + u')';
}

ConversionRun::ConversionRun(const RunSettings& settings, RunHost& host, ViewerPage::Opener pageOpener)
    : settings_(settings), host_(host), page_(progress_, host, std::move(pageOpener))
{
    heldOutputFolder();
}

// The output folder as opened when the run started, or opened anew when the run moves
// to another folder (a single-file run); none while it cannot be opened.
std::shared_ptr<const FolderHandle> ConversionRun::heldOutputFolder()
{
    QByteArray folder = PathBytes(settings_.outputFolder);
    if (!folder.endsWith('/'))
        folder += '/';
    if (!outputFolder_ || outputFolder_->path() != folder)
        outputFolder_ = FolderHandle::Open(folder);
    return outputFolder_;
}

// The input folder as opened when the run first needs it, as heldOutputFolder.
std::shared_ptr<const FolderHandle> ConversionRun::heldInputFolder()
{
    QByteArray folder = PathBytes(settings_.inputFolder);
    if (!folder.endsWith('/'))
        folder += '/';
    if (!inputFolder_ || inputFolder_->path() != folder)
        inputFolder_ = FolderHandle::Open(folder);
    return inputFolder_;
}

bool ConversionRun::holdSubfolders(FileJob& job, const QByteArray& subfolder)
{
    // A file below the input folder is read through its folder, held and reached level by
    // level without following links, as its output's folder is.
    QString why;
    job.target.inputFolder = inputSubfolders_.folder(heldInputFolder(), subfolder, why);
    if (!job.target.inputFolder) {
        FailBeforeConversion(job, FailedSide::Read, why);
        return false;
    }
    job.target.outputFolder = outputSubfolders_.folder(heldOutputFolder(), subfolder, why);
    if (!job.target.outputFolder) {
        // Its folder cannot be made: a failed write of this file; the run goes on.
        FailBeforeConversion(job, FailedSide::Write, why);
        return false;
    }
    return true;
}

void ConversionRun::yield()
{
    host_.yield();
}

void ConversionRun::append(FileJob& job, const QString& text)
{
    if (job.heldReport)
        *job.heldReport += text;
    else
        host_.appendReport(text);
}

void ConversionRun::releaseReport(FileJob& job)
{
    if (!job.heldReport)
        return;
    const QString held = std::exchange(*job.heldReport, QString());
    job.heldReport.reset();
    if (!held.isEmpty())
        host_.appendReport(held);
}

FileResult ConversionRun::ProcessFile(
    Operation operation, const QString& fileName, const QString& qualitySuffix)
{
    return ProcessFile(operation, FileName(PathBytes(fileName)), qualitySuffix);
}

namespace {

// The one file of ProcessFile for the scheduler.
class OneFile : public OrderedSource {
public:
    OneFile(ConversionRun& run, FileRequest request) : run_(run), request_(std::move(request)) { }

    NextFile next(const FilesInHand&) override { return taken_ ? NextFile::None : NextFile::Now; }
    FileJob prepare(bool reportHeld) override
    {
        taken_ = true;
        return run_.prepareFile(request_, reportHeld);
    }
    void convert(FileJob& job) override { run_.convertFile(job); }
    AfterFinish finish(FileJob& job) override
    {
        result = run_.finishFile(job);
        error = job.error;
        return AfterFinish::Continue;
    }

    FileResult result = FileResult::NotDone;
    std::optional<Error> error;

private:
    ConversionRun& run_;
    const FileRequest request_;
    bool taken_ = false;
};

} // namespace

FileResult ConversionRun::ProcessFile(
    Operation operation, const FileName& fileName, const QString& qualitySuffix)
{
    OneFile file(*this, requestFor(operation, fileName, qualitySuffix));
    OrderedConversions(*this, 1, LookAhead {}).run(file);
    lastError_ = file.result == FileResult::Error ? file.error : std::nullopt;
    return file.result;
}

FileRequest ConversionRun::requestFor(
    Operation operation, const FileName& fileName, const QString& qualitySuffix) const
{
    FileRequest request;
    request.operation = operation;
    request.fileName = fileName.bytes;
    request.outputFormat = settings_.outputFormat;
    request.quality = settings_.quality;
    request.qualitySuffix = qualitySuffix;
    request.keepsTargetThatAppears =
        settings_.keepTargetsThatAppear && operation == Operation::BatchConversion;
    return request;
}

void ConversionRun::refuseTarget(FileJob& job, const QString& what)
{
    job.note = RefusedNote(what, job.target.outputName);
    append(job, NotConvertedText(job.note) + kReportLineEnd);
    job.result = FileResult::NotDone;
}

FileJob ConversionRun::prepareFile(const FileRequest& request, bool reportHeld)
{
    const QByteArray& fileName = request.fileName;
    const Operation operation = request.operation;
    FileJob job;
    job.request = request;
    if (reportHeld)
        job.heldReport.emplace();
    job.inputFormat = settings_.inputFormat;

    append(job, ReportedName(fileName));
    const QByteArray inputFolder = PathBytes(settings_.inputFolder);
    const QByteArray outputFolder = PathBytes(settings_.outputFolder);
    job.target.inputPath = inputFolder + fileName;
    job.target.outputPath = outputFolder + fileName;

    if (operation == Operation::ListInputFolder || operation == Operation::ListOutputFolder) {
        const QByteArray& listed =
            operation == Operation::ListInputFolder ? job.target.inputPath : job.target.outputPath;
        if (const auto size = FileSizeAt(listed)) {
            append(job, ListedSizeText(*size));
            job.result = FileResult::Done;
        } else {
            // The walk ends here with a message; the report's line is ended first.
            append(job, kReportLineEnd);
            job.result = FileResult::Error;
            job.error = FileNotFound(listed);
        }
        return job;
    }

    const auto [subfolder, bareName] = SplitSubfolder(fileName);
    const QByteArray outputName =
        OutputRelativeName(fileName, request.outputFormat.value_or(ImageFormat::Bmp),
            job.singleFileOperation() ? request.qualitySuffix : QString());
    job.target.outputName = ShownText(outputName);
    job.target.outputPath = outputFolder + outputName;
    if (subfolder.isEmpty())
        job.target.outputFolder = heldOutputFolder();
    else if (!holdSubfolders(job, subfolder))
        return job;

    if (!settleTarget(job))
        return job;

    const auto inputSize = job.target.inputFolder ? job.target.inputFolder->fileSize(bareName)
                                                  : FileSizeAt(job.target.inputPath);
    if (!inputSize) {
        if (job.singleFileOperation() || missingInputFails_) {
            // Reported as a failed read of this conversion; the result rules stop a
            // single-file run.
            FailBeforeConversion(job, FailedSide::Read, QStringLiteral("File not found."));
        } else {
            append(job, kReportLineEnd);
            job.result = FileResult::Error;
            job.error = FileNotFound(job.target.inputPath);
        }
        return job;
    }
    job.inputSize = *inputSize;

    if (job.singleFileOperation())
        append(job, QStringLiteral(" (") + SizeText(job.inputSize) + u')');
    // The page lies in the input folder, also when the first file is in a subfolder.
    page_.startAt(inputFolder + bareName);

    job.stage = JobStage::ToConvert;
    return job;
}

FileJob ConversionRun::unreadableFolderJob(const QByteArray& folder, const QString& why, bool reportHeld)
{
    FileJob job;
    job.request = requestFor(Operation::BatchConversion, FileName(folder), QString());
    if (reportHeld)
        job.heldReport.emplace();
    job.inputFormat = settings_.inputFormat;
    job.target.inputPath = PathBytes(settings_.inputFolder) + folder;
    append(job, ReportedName(folder));
    FailBeforeConversion(job, FailedSide::Read, why);
    return job;
}

bool ConversionRun::settleTarget(FileJob& job)
{
    FileTarget& target = job.target;
    const bool warn = warnsBeforeReplacing(job.request.operation, target.inputPath, target.outputPath);
    const bool targetExists = OutputExists(target);
    // Fig.JPG and fig.jpg in one folder, JPG to JPG: fig.jpg must not be replaced by
    // Fig.JPG's picture before it is read, whatever the overwrite setting.
    if (targetExists
        && protectedTargets_.isAnotherInput(
            target, PathBytes(settings_.inputFolder), PathBytes(settings_.outputFolder))) {
        refuseTarget(job, QStringLiteral("another input file"));
        return false;
    }
    if (targetExists && !warn && !settings_.replaceInputUnasked
        && SameFileAt(target.outputPath, target.inputPath)) {
        refuseTarget(job, QStringLiteral("the input file itself"));
        return false;
    }
    // A.BMP and a.bmp both give a.png: the second never replaces the first one's output.
    if (targetExists && protectedTargets_.isOutputOfThisRun(target)) {
        refuseTarget(job, QStringLiteral("an output of this run"));
        return false;
    }
    // Nothing stood at the target when it was checked: whatever appears there meanwhile
    // (another run into the same folder) is kept, and this conversion fails instead.
    target.replaceRule = targetExists ? ReplaceRule::MayReplace : ReplaceRule::NoReplace;
    if (!warn || !targetExists)
        return true;

    TargetExistsRequest question;
    question.backColor = kDialogBackColor;
    question.entryFilepath = DisplayText(target.outputPath);
    question.singleFileOperation = job.singleFileOperation();
    question.sameFileExtensionMandatory = true;
    const TargetExistsResult answer = host_.prompts().askTargetFileExists(question);
    if (answer.cancelOperationThisFile) {
        job.note = NotOverwrittenNote(job.request.outputFormat);
        append(job, NotConvertedText(job.note));
        job.result = FileResult::NotDone;
        job.kept = true;
        if (answer.cancelOperationAllFiles) {
            append(job, CancelledText());
            job.result = FileResult::StopRun;
        }
        append(job, kReportLineEnd);
        return false;
    }
    if (answer.exitFilepath != question.entryFilepath) {
        target.outputPath = PathBytes(answer.exitFilepath);
        target.outputName = ShownText(GetFileName(answer.exitFilepath).toLower());
        const bool chosenExists = OutputExists(target);
        if (chosenExists && protectedTargets_.isOutputOfThisRun(target)) {
            refuseTarget(job, QStringLiteral("an output of this run"));
            return false;
        }
        target.replaceRule = chosenExists ? ReplaceRule::MayReplace : ReplaceRule::NoReplace;
    }
    return true;
}

void ConversionRun::convertFile(FileJob& job) const
{
    TimedConversion(job, [&job, observer = observer_, keepTime = keepTime_] {
        return ConvertGraphicsFile(job.target.inputPath, job.target.outputPath, job.request.quality,
            job.target.replaceRule, observer, job.request.engineThreads, job.target.outputFolder.get(),
            keepTime, job.target.inputFolder.get());
    });
    DescribeOutcome(job);
}

void ConversionRun::convertFile(FileJob& job, DecodedInput& input) const
{
    TimedConversion(job, [&] {
        return input.convert(job.target.outputPath, job.request.quality, job.target.replaceRule,
            job.target.outputFolder.get());
    });
    DescribeOutcome(job);
}

FileResult ConversionRun::finishFile(FileJob& job)
{
    if (job.hasOutcome()) {
        if (!job.described)
            DescribeOutcome(job);
        append(job, job.described->text);
        if (ShowsQuality(job))
            host_.qualityShown(job.request.quality);
        if (job.outcome.succeeded()) {
            protectedTargets_.noteWritten(job.target);
            page_.addFile(job);
        }
    }
    if (job.kept)
        ++progress_.kept;
    releaseReport(job);
    if (finishObserver_)
        finishObserver_(job);
    return job.result;
}

void ConversionRun::takeBack(const FileJob& job)
{
    if (!job.outcome.succeeded() || job.target.replaceRule != ReplaceRule::NoReplace || !job.described
        || !job.described->written || OutputIdentity(job.target) != job.described->written)
        return;
    const FileTarget& target = job.target;
    if (target.outputFolder)
        if (const auto name = target.outputFolder->nameOf(target.outputPath)) {
            ::unlinkat(target.outputFolder->descriptor(), name->constData(), 0);
            return;
        }
    ::unlink(target.outputPath.constData());
}

bool ConversionRun::warnsBeforeReplacing(
    Operation operation, const QByteArray& inputPath, const QByteArray& outputPath)
{
    // The main window's warning box is read now, for this file; a single-file run also
    // needs its dialog's box. The input file itself is never re-encoded in place without
    // a question while the single-file dialog's box is ticked, whatever the main box says.
    bool warn = host_.warnOnOverwrite(settings_.warnOnOverwrite);
    if (operation == Operation::SingleFileConversion)
        warn = (warn || SameFileAt(outputPath, inputPath)) && progress_.singleFileWarnOnOverwrite;
    return warn;
}

bool ConversionRun::OpenViewerPage(const QByteArray& inputPath)
{
    return page_.open(inputPath);
}

void ConversionRun::CloseViewerPage()
{
    page_.close();
}

} // namespace ptgx
