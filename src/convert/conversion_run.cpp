#include "convert/conversion_run.h"

#include "convert/decoded_input.h"
#include "convert/run_host.h"
#include "support/file_name.h"
#include "support/folder_handle.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>
#include <QLocale>
#include <optional>

#include <cstring>

namespace ptgx {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kViewerErrorTitle = QStringLiteral("Error creating HTML file");
constexpr std::uint32_t kDialogBackColor = 0xFFFFC0;

QString FileNotFound(const QByteArray& path)
{
    return QStringLiteral("File not found: ") + ShownText(path);
}

QString SideWord(FailedSide side)
{
    switch (side) {
    case FailedSide::Read: return QStringLiteral("Read");
    case FailedSide::Write: return QStringLiteral("Write");
    case FailedSide::None: break;
    }
    return {};
}

bool StopsTheRun(const FileJob& job)
{
    const EngineMessage kind = job.outcome.kind;
    return (job.singleFileOperation() && job.outcome.side == FailedSide::Read)
        || kind == EngineMessage::InputFormatNotSupported || kind == EngineMessage::OutputFormatNotSupported;
}

} // namespace

QByteArray OutputNameFor(const QByteArray& fileName, ImageFormat outputFormat, const QString& suffix)
{
    const qsizetype point = fileName.lastIndexOf('.');
    QByteArray stem = point < 0 ? fileName : fileName.left(point);
    if (!suffix.isEmpty())
        stem += "_q" + suffix.toUtf8();
    return LowerFileName(stem + '.' + OutputExtension(outputFormat));
}

namespace {

// "2019/May/" and "photo.bmp" of "2019/May/photo.bmp"; "" and the name of a bare name.
std::pair<QByteArray, QByteArray> SplitFolder(const QByteArray& relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf('/');
    return {relativePath.left(slash + 1), relativePath.mid(slash + 1)};
}

// The engine call for a prepared job, timed.
template <typename Call> ConversionOutcome TimedConversion(FileJob& job, Call call)
{
    QElapsedTimer timer;
    timer.start();
    ConversionOutcome outcome = call();
    job.milliseconds = timer.elapsed();
    return outcome;
}

} // namespace

QByteArray OutputRelativeName(const QByteArray& relativePath, ImageFormat outputFormat, const QString& suffix)
{
    const auto [folder, name] = SplitFolder(relativePath);
    return folder + OutputNameFor(name, outputFormat, suffix);
}

QString FileJob::convertingCaption() const
{
    return QStringLiteral("Converting ") + displayName + QStringLiteral(" (") + inputSizeText + u')';
}

QString SizeText(qint64 size)
{
    return QLocale().toString(size) + QStringLiteral(" bytes");
}

namespace {

// Whether something stands at the job's output, and its size, looked up through the
// held output folder where the output lies in it.
bool OutputExists(const FileJob& job)
{
    if (job.outputFolder)
        if (const auto name = job.outputFolder->nameOf(job.outputPath))
            return job.outputFolder->fileExists(*name);
    return FileExistsAt(job.outputPath);
}

std::optional<qint64> OutputSize(const FileJob& job)
{
    if (job.outputFolder)
        if (const auto name = job.outputFolder->nameOf(job.outputPath))
            return job.outputFolder->fileSize(*name);
    return FileSizeAt(job.outputPath);
}

// The report text of a conversion's outcome and the file's result. Reads only the job
// and the disk, so a worker thread may call it.
void DescribeOutcome(FileJob& job)
{
    std::optional<qint64> outputSize;
    if (job.outcome.succeeded()) {
        outputSize = OutputSize(job);
        // The engine said it wrote the file, yet it is not there: a failed write.
        if (!outputSize)
            job.outcome =
                ConversionOutcome::failure(FailedSide::Write, QStringLiteral("Output file not found."));
    }

    QString& text = job.resultText;
    text.clear();
    if (job.outcome.succeeded()) {
        job.outputSizeText = SizeText(*outputSize);
        job.outputSize = *outputSize;
        if (job.singleFileOperation()) {
            text += QStringLiteral(" converted to") + kLineEnd + job.outputName + QStringLiteral(" (")
                + job.outputSizeText + u')';
            const qsizetype point = job.outputPath.lastIndexOf('.');
            const QByteArray extension = point < 0 ? QByteArray() : job.outputPath.mid(point + 1);
            const std::optional<ImageFormat> written = FormatOfExtension(extension);
            job.setsQuality = written && TraitsOf(*written).takesQuality;
            if (job.setsQuality)
                text += QStringLiteral(" with quality ") + QString::number(job.quality);
            text += u'.' + kLineEnd + kLineEnd;
        } else {
            text += QStringLiteral(" -> ") + job.outputName + QStringLiteral(" [OK]") + kLineEnd;
        }
        job.result = FileResult::Done;
    } else {
        const EngineMessage kind = job.outcome.kind;
        text += kLineEnd + QStringLiteral("*** ") + SideWord(job.outcome.side) + QStringLiteral(" error: ")
            + job.outcome.message + kLineEnd;
        if (job.inputFormat == ImageFormat::Bmp && kind == EngineMessage::UnsupportedOption)
            text += QStringLiteral("      BMP file may be compressed.") + kLineEnd;
        if (kind == EngineMessage::InvalidBitsPerPixel && job.outputFormat == ImageFormat::Jpg)
            text += QStringLiteral("      Bits per pixel in input image may be too small "
                                   "for saving as JPG file.")
                + kLineEnd;
        text += kLineEnd;
        job.result = FileResult::NotDone;
    }
    if (StopsTheRun(job))
        job.result = FileResult::StopRun;
    job.described = true;
}

} // namespace

ConversionRun::ConversionRun(const RunSettings& settings, RunHost& host, ViewerPage::Opener pageOpener)
    : settings_(settings), host_(host), page_(std::move(pageOpener))
{
    progress_.stop.setSource([&host] { return host.stopRequested(); });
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

std::shared_ptr<const FolderHandle> ConversionRun::heldOutputSubfolder(
    const QByteArray& subfolder, QString& why)
{
    if (const auto held = outputSubfolders_.find(subfolder); held != outputSubfolders_.end())
        return held->second;
    if (const auto failed = failedSubfolders_.find(subfolder); failed != failedSubfolders_.end()) {
        why = failed->second;
        return nullptr;
    }
    // Made one level at a time, each in the one above it as held, so a folder of the
    // tree swapped for a link meanwhile redirects nothing.
    const QByteArray parentPath = subfolder.left(subfolder.lastIndexOf('/', subfolder.size() - 2) + 1);
    std::shared_ptr<const FolderHandle> parent =
        parentPath.isEmpty() ? heldOutputFolder() : heldOutputSubfolder(parentPath, why);
    if (!parent && parentPath.isEmpty())
        why = QStringLiteral("Cannot open the output folder.");
    std::shared_ptr<const FolderHandle> held;
    if (parent) {
        int error = 0;
        held = FolderHandle::MakeIn(*parent, subfolder.mid(parentPath.size()).chopped(1), &error);
        if (!held)
            why = QStringLiteral("Cannot create the output folder %1: %2.")
                      .arg(ShownText(subfolder), QString::fromLocal8Bit(std::strerror(error)));
    }
    if (held)
        outputSubfolders_[subfolder] = held;
    else
        failedSubfolders_[subfolder] = why;
    return held;
}

void ConversionRun::yield()
{
    host_.yield();
}

void ConversionRun::append(FileJob& job, const QString& text)
{
    if (job.reportHeld)
        job.pendingReport += text;
    else
        host_.appendReport(text);
}

void ConversionRun::releaseReport(FileJob& job)
{
    job.reportHeld = false;
    if (!job.pendingReport.isEmpty()) {
        host_.appendReport(job.pendingReport);
        job.pendingReport.clear();
    }
}

FileResult ConversionRun::ProcessFile(
    Operation operation, const QString& fileName, const QString& qualitySuffix)
{
    return ProcessFile(operation, FileName(PathBytes(fileName)), qualitySuffix);
}

FileResult ConversionRun::ProcessFile(
    Operation operation, const FileName& fileName, const QString& qualitySuffix)
{
    lastError_.clear();
    FileJob job = prepareFile(requestFor(operation, fileName, qualitySuffix));
    if (job.needsConversion) {
        job.outcome = host_.runConversion([&job, observer = observer_, keepTime = keepTime_] {
            return TimedConversion(job, [&job, observer, keepTime] {
                return ConvertGraphicsFile(job.inputPath, job.outputPath, job.quality, job.replaceRule,
                    observer, job.engineThreads, job.outputFolder.get(), keepTime);
            });
        });
        job.hasOutcome = true;
    }
    const FileResult result = finishFile(job);
    if (result == FileResult::Error)
        lastError_ = job.errorDescription;
    return result;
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
    return request;
}

bool ConversionRun::refuseTarget(FileJob& job, const QString& why)
{
    job.note = QStringLiteral("Not converted: the output would replace ") + why + QStringLiteral(" (")
        + job.outputName + QStringLiteral(").");
    append(job, QStringLiteral(" -- ") + job.note + kLineEnd + kLineEnd);
    job.result = FileResult::NotDone;
    return true;
}

FileJob ConversionRun::prepareFile(const FileRequest& request, ReportTiming timing, bool reportHeld)
{
    const QByteArray& fileName = request.fileName;
    const Operation operation = request.operation;
    const bool singleFileOperation = operation == Operation::SingleFileConversion;
    FileJob job;
    job.operation = operation;
    job.fileName = fileName;
    job.displayName = ShownText(fileName);
    job.qualitySuffix = request.qualitySuffix;
    job.timing = timing;
    job.reportHeld = reportHeld;
    job.inputFormat = settings_.inputFormat;
    job.outputFormat = request.outputFormat;
    job.quality = request.quality;
    job.engineThreads = request.engineThreads;

    // A file below the input folder (a run over a tree) is reported by its path there; the
    // folders keep their case, as the output's folders do.
    const auto [subfolder, bareName] = SplitFolder(fileName);
    append(job, ShownText(subfolder) + ShownText(DisplayText(bareName).toLower()));
    const QByteArray inputFolder = PathBytes(settings_.inputFolder);
    const QByteArray outputFolder = PathBytes(settings_.outputFolder);
    job.inputPath = inputFolder + fileName;
    job.outputPath = outputFolder + fileName;

    if (operation == Operation::ListInputFolder || operation == Operation::ListOutputFolder) {
        const QByteArray& listed = operation == Operation::ListInputFolder ? job.inputPath : job.outputPath;
        if (const auto size = FileSizeAt(listed)) {
            append(job, QStringLiteral("  ") + SizeText(*size) + kLineEnd);
            job.result = FileResult::Done;
        } else {
            // The walk ends here with a message; the report's line is ended first.
            append(job, kLineEnd);
            job.result = FileResult::Error;
            job.errorDescription = FileNotFound(listed);
        }
        return job;
    }

    const QByteArray outputName =
        OutputRelativeName(fileName, request.outputFormat.value_or(ImageFormat::Bmp),
            singleFileOperation ? request.qualitySuffix : QString());
    job.outputName = ShownText(outputName);
    job.outputPath = outputFolder + outputName;
    if (subfolder.isEmpty()) {
        job.outputFolder = heldOutputFolder();
    } else {
        QString why;
        job.outputFolder = heldOutputSubfolder(subfolder, why);
        if (!job.outputFolder) {
            // Its folder cannot be made: a failed write of this file; the run goes on.
            job.outcome = ConversionOutcome::failure(FailedSide::Write, why);
            job.hasOutcome = true;
            return job;
        }
    }

    const bool warn = warnsBeforeReplacing(operation, job.inputPath, job.outputPath);
    const bool targetExists = OutputExists(job);
    // Fig.JPG and fig.jpg in one folder, JPG to JPG: fig.jpg must not be replaced by
    // Fig.JPG's picture before it is read, whatever the overwrite setting.
    if (targetExists && targetIsAnotherInput(job) && refuseTarget(job, QStringLiteral("another input file")))
        return job;
    if (targetExists && !warn && !settings_.replaceInputUnasked && SameFileAt(job.outputPath, job.inputPath)
        && refuseTarget(job, QStringLiteral("the input file itself")))
        return job;
    // A.BMP and a.bmp both give a.png: the second never replaces the first one's output.
    if (targetExists && isOutputOfThisRun(job.outputPath)
        && refuseTarget(job, QStringLiteral("an output of this run")))
        return job;
    // Nothing stood at the target when it was checked: whatever appears there meanwhile
    // (another run into the same folder) is kept, and this conversion fails instead.
    job.replaceRule = targetExists ? ReplaceRule::MayReplace : ReplaceRule::NoReplace;
    if (warn && targetExists) {
        TargetExistsRequest question;
        question.backColor = kDialogBackColor;
        question.entryFilepath = DisplayText(job.outputPath);
        question.singleFileOperation = singleFileOperation;
        question.sameFileExtensionMandatory = true;
        const TargetExistsResult answer = host_.prompts().askTargetFileExists(question);
        if (answer.cancelOperationThisFile) {
            job.note = QStringLiteral("Existing ") + FormatNameOrAll(job.outputFormat)
                + QStringLiteral(" file not overwritten.");
            append(job, QStringLiteral(" -- ") + job.note + kLineEnd);
            job.result = FileResult::NotDone;
            if (answer.cancelOperationAllFiles) {
                append(job, kLineEnd + QStringLiteral("Operation cancelled.") + kLineEnd);
                job.result = FileResult::StopRun;
            }
            append(job, kLineEnd);
            return job;
        }
        if (answer.exitFilepath != question.entryFilepath) {
            job.outputPath = PathBytes(answer.exitFilepath);
            job.outputName = ShownText(GetFileName(answer.exitFilepath).toLower());
            const bool chosenExists = OutputExists(job);
            if (chosenExists && isOutputOfThisRun(job.outputPath)
                && refuseTarget(job, QStringLiteral("an output of this run")))
                return job;
            job.replaceRule = chosenExists ? ReplaceRule::MayReplace : ReplaceRule::NoReplace;
        }
    }

    const auto inputSize = FileSizeAt(job.inputPath);
    if (!inputSize) {
        if (singleFileOperation) {
            // Reported as a failed read of this conversion; the result rules stop the run.
            job.outcome = ConversionOutcome::failure(FailedSide::Read, QStringLiteral("File not found."));
            job.hasOutcome = true;
        } else {
            append(job, kLineEnd);
            job.result = FileResult::Error;
            job.errorDescription = FileNotFound(job.inputPath);
        }
        return job;
    }
    job.inputSize = *inputSize;
    job.inputSizeText = SizeText(*inputSize);

    if (singleFileOperation)
        append(job, QStringLiteral(" (") + job.inputSizeText + u')');
    if (timing == ReportTiming::Immediate) {
        host_.showConvertingFile(job.convertingCaption());
        yield();
    }

    if (progress_.viewInBrowser && !progress_.viewerStarted) {
        // The page lies in the input folder, also when the first file is in a subfolder.
        if (OpenViewerPage(inputFolder + bareName))
            progress_.viewerStarted = true;
        else
            progress_.viewInBrowser = false;
    }

    job.needsConversion = true;
    return job;
}

void ConversionRun::convertFile(FileJob& job) const
{
    job.outcome = TimedConversion(job, [&job, observer = observer_, keepTime = keepTime_] {
        return ConvertGraphicsFile(job.inputPath, job.outputPath, job.quality, job.replaceRule, observer,
            job.engineThreads, job.outputFolder.get(), keepTime);
    });
    job.hasOutcome = true;
    DescribeOutcome(job);
}

void ConversionRun::convertFile(FileJob& job, DecodedInput& input) const
{
    job.outcome = TimedConversion(job,
        [&] { return input.convert(job.outputPath, job.quality, job.replaceRule, job.outputFolder.get()); });
    job.hasOutcome = true;
    DescribeOutcome(job);
}

FileResult ConversionRun::finishFile(FileJob& job)
{
    if (job.needsConversion && job.timing == ReportTiming::Immediate) {
        host_.hideConvertingFile();
        yield();
    }

    if (job.hasOutcome) {
        if (!job.described)
            DescribeOutcome(job);
        append(job, job.resultText);
        if (job.setsQuality)
            host_.jpgQualityShown(job.quality);
        if (job.outcome.succeeded()) {
            if (const auto written = FileIdentityAt(job.outputPath))
                outputsWritten_.insert(*written);
            if (progress_.viewInBrowser)
                writeViewerBlocks(job, job.outputSizeText);
        }
    }
    releaseReport(job);
    if (finishObserver_)
        finishObserver_(job);
    return job.result;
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

bool ConversionRun::isOutputOfThisRun(const QByteArray& path) const
{
    if (outputsWritten_.isEmpty())
        return false;
    const auto identity = FileIdentityAt(path);
    return identity && outputsWritten_.contains(*identity);
}

bool ConversionRun::targetIsAnotherInput(const FileJob& job) const
{
    if (runInputs_.isEmpty())
        return false;
    // The target by its path below the output folder when an input of a tree has that
    // path, else by its bare name.
    const QByteArray outputFolder = PathBytes(settings_.outputFolder);
    QByteArray targetName = job.outputPath.mid(job.outputPath.lastIndexOf('/') + 1);
    if (job.outputPath.startsWith(outputFolder)
        && runInputs_.contains(job.outputPath.mid(outputFolder.size())))
        targetName = job.outputPath.mid(outputFolder.size());
    if (!runInputs_.contains(targetName) || SameFileAt(job.outputPath, job.inputPath))
        return false;
    return SameFileAt(job.outputPath, PathBytes(settings_.inputFolder) + targetName);
}

bool ConversionRun::writeViewerBlocks(FileJob& job, const QString& outputSizeText)
{
    const bool writeInput = job.operation == Operation::BatchConversion
        || (job.singleFileOperation() && !progress_.inputImageShown);
    if (writeInput) {
        if (!page_.writeInputBlock(job.inputPath, job.inputSizeText, job.fileName)) {
            dropViewerPage(page_.errorString());
            return false;
        }
        if (job.singleFileOperation())
            progress_.inputImageShown = true;
    }
    if (!page_.writeOutputBlock(job.outputPath, outputSizeText, job.fileName)) {
        dropViewerPage(page_.errorString());
        return false;
    }
    progress_.viewerHasImages = true;
    return true;
}

void ConversionRun::dropViewerPage(const QString& why)
{
    // A page that could not be written whole is not shown: it goes, and the run
    // carries on without one.
    page_.discard();
    progress_.viewerFileOpen = false;
    progress_.viewerHasImages = false;
    progress_.viewInBrowser = false;
    host_.prompts().message(kViewerErrorTitle, why, MessageIcon::Exclamation);
}

bool ConversionRun::OpenViewerPage(const QByteArray& inputPath)
{
    const ViewerPage::OpenResult opened = page_.open(PathText(inputPath));
    progress_.viewerFilepath = page_.filePath();
    progress_.viewerFileOpen = opened == ViewerPage::OpenResult::Opened;
    // No free name is said too: a run asked for a page must not end as if it had one.
    if (opened != ViewerPage::OpenResult::Opened)
        host_.prompts().message(kViewerErrorTitle, page_.errorString(), MessageIcon::Exclamation);
    return progress_.viewerFileOpen;
}

void ConversionRun::CloseViewerPage()
{
    progress_.viewerFileOpen = false;
    if (!page_.isOpen())
        return;
    if (!progress_.viewerHasImages) {
        page_.discard();
        return;
    }
    if (!page_.close()) {
        // Nothing of a page that could not be finished is left, so nothing is shown.
        progress_.viewerHasImages = false;
        host_.prompts().message(kViewerErrorTitle, page_.errorString(), MessageIcon::Exclamation);
        return;
    }
    // The name is taken only now, the first free one: it may differ from the one chosen
    // when the page was started.
    progress_.viewerFilepath = page_.filePath();
    host_.appendReport(QStringLiteral("Viewer file: ") + ShownText(progress_.viewerFilepath) + kLineEnd);
}

} // namespace ptgx
