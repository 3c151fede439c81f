#include "convert/conversion_run.h"

#include "convert/run_host.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <QFileInfo>
#include <QLocale>
#include <optional>

namespace ptgx {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kViewerErrorTitle = QStringLiteral("Error creating HTML file");
constexpr std::uint32_t kDialogBackColor = 0xFFFFC0;

std::optional<qint64> FileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

QString FileNotFound(const QString& path)
{
    return QStringLiteral("File not found: ") + path;
}

// photo.BMP -> photo.jpg; photo.jpeg -> photo.jpg; with a suffix photo_q75.jpg.
QString OutputNameFor(const QString& fileName, const QString& outputFormat, const QString& suffix)
{
    const qsizetype point = fileName.lastIndexOf(u'.');
    QString stem = point < 0 ? fileName : fileName.left(point);
    if (!suffix.isEmpty())
        stem += QStringLiteral("_q") + suffix;
    return (stem + u'.' + outputFormat).toLower();
}

QString SideWord(std::int32_t side)
{
    if (side == 1)
        return QStringLiteral("Read");
    if (side == -1)
        return QStringLiteral("Write");
    return {};
}

bool StopsTheRun(const FileJob& job)
{
    const QString& message = job.outcome.message;
    return (job.singleFileOperation && job.outcome.errorSide == 1)
           || message == QLatin1String("Input file format not supported.")
           || message == QLatin1String("Output file format not supported.");
}

} // namespace

QString SizeText(qint64 size)
{
    return QLocale().toString(size) + QStringLiteral(" bytes");
}

namespace {

// The report text of a conversion's outcome and the file's result. Reads only the job
// and the disk, so a worker thread may call it.
void DescribeOutcome(FileJob& job)
{
    std::optional<qint64> outputSize;
    if (job.outcome.succeeded()) {
        outputSize = FileSize(job.outputPath);
        // The engine said it wrote the file, yet it is not there: a failed write.
        if (!outputSize)
            job.outcome = {QStringLiteral("Output file not found."), -1};
    }

    QString& text = job.resultText;
    text.clear();
    if (job.outcome.succeeded()) {
        job.outputSizeText = SizeText(*outputSize);
        if (job.operation == kSingleFileConversion) {
            text += QStringLiteral(" converted to") + kLineEnd + job.outputName + QStringLiteral(" (")
                    + job.outputSizeText + u')';
            const qsizetype point = job.outputPath.lastIndexOf(u'.');
            const QString extension = point < 0 ? QString() : job.outputPath.mid(point + 1);
            job.setsQuality = extension.toUpper() == QLatin1String("JPG");
            if (job.setsQuality)
                text += QStringLiteral(" with quality ") + QString::number(job.quality);
            text += u'.' + kLineEnd + kLineEnd;
        } else {
            text += QStringLiteral(" -> ") + job.outputName + QStringLiteral(" [OK]") + kLineEnd;
        }
        job.result = kFileDone;
    } else {
        const QString& message = job.outcome.message;
        text += kLineEnd + QStringLiteral("*** ") + SideWord(job.outcome.errorSide)
                + QStringLiteral(" error: ") + message + kLineEnd;
        if (job.inputFormat == QLatin1String("BMP")
            && message == QLatin1String("Unsupported file format option."))
            text += QStringLiteral("      BMP file may be compressed.") + kLineEnd;
        if (message == QLatin1String("Invalid bits per pixel for this file format.")
            && job.outputFormat == QLatin1String("JPG"))
            text += QStringLiteral("      Bits per pixel in input image may be too small "
                                   "for saving as JPG file.")
                    + kLineEnd;
        text += kLineEnd;
        job.result = kFileNotDone;
    }
    if (StopsTheRun(job))
        job.result = kStopRun;
    job.described = true;
}

} // namespace

ConversionRun::ConversionRun(RunState& state, RunHost& host, ViewerPage::Opener pageOpener)
    : state_(state), host_(host), page_(std::move(pageOpener))
{
}

void ConversionRun::append(FileJob& job, const QString& text)
{
    if (job.timing == ReportTiming::Deferred)
        job.pendingReport += text;
    else
        host_.appendReport(text);
}

int ConversionRun::ProcessFile(int operation, const QString& fileName, bool singleFileOperation,
                               const QString& qualitySuffix)
{
    lastError_.clear();
    FileJob job = prepareFile(operation, fileName, singleFileOperation, qualitySuffix);
    if (job.needsConversion) {
        job.outcome = host_.runConversion([&job, observer = observer_] {
            return ConvertGraphicsFile(job.inputPath, job.outputPath, job.quality, 0, observer);
        });
        job.hasOutcome = true;
    }
    const int result = finishFile(job);
    if (result == kFileError)
        lastError_ = job.errorDescription;
    return result;
}

FileJob ConversionRun::prepareFile(int operation, const QString& fileName, bool singleFileOperation,
                                   const QString& qualitySuffix, ReportTiming timing)
{
    FileJob job;
    job.operation = operation;
    job.fileName = fileName;
    job.singleFileOperation = singleFileOperation;
    job.qualitySuffix = qualitySuffix;
    job.timing = timing;
    job.inputFormat = state_.inputFormat;
    job.outputFormat = state_.outputFormat;
    job.quality = state_.quality;

    append(job, fileName.toLower());
    job.inputPath = state_.inputFolder + fileName;
    job.outputPath = state_.outputFolder + fileName;

    if (operation == kListInputFolder || operation == kListOutputFolder) {
        const QString& listed = operation == kListInputFolder ? job.inputPath : job.outputPath;
        if (const auto size = FileSize(listed)) {
            append(job, QStringLiteral("  ") + SizeText(*size) + kLineEnd);
            job.result = kFileDone;
        } else {
            job.result = kFileError;
            job.errorDescription = FileNotFound(listed);
        }
        return job;
    }

    job.outputName = OutputNameFor(fileName, job.outputFormat,
                                   operation == kSingleFileConversion ? qualitySuffix : QString());
    job.outputPath = state_.outputFolder + job.outputName;

    if (state_.warnOnOverwrite && state_.warnOnOverwriteChecked && FileExists(job.outputPath)) {
        TargetExistsRequest request;
        request.backColor = kDialogBackColor;
        request.entryFilepath = job.outputPath;
        request.singleFileOperation = singleFileOperation;
        request.sameFileExtensionMandatory = true;
        const TargetExistsResult answer = host_.prompts().askTargetFileExists(request);
        if (answer.cancelOperationThisFile) {
            append(job, QStringLiteral(" -- Existing ") + job.outputFormat
                            + QStringLiteral(" file not overwritten.") + kLineEnd);
            job.result = kFileNotDone;
            if (answer.cancelOperationAllFiles) {
                append(job, kLineEnd + QStringLiteral("Operation cancelled.") + kLineEnd);
                job.result = kStopRun;
            }
            append(job, kLineEnd);
            return job;
        }
        if (answer.exitFilepath != job.outputPath) {
            job.outputPath = answer.exitFilepath;
            job.outputName = GetFileName(job.outputPath).toLower();
        }
    }

    const auto inputSize = FileSize(job.inputPath);
    if (!inputSize) {
        if (singleFileOperation) {
            // Reported as a failed read of this conversion; the result rules stop the run.
            job.outcome = {QStringLiteral("File not found."), 1};
            job.hasOutcome = true;
        } else {
            job.result = kFileError;
            job.errorDescription = FileNotFound(job.inputPath);
        }
        return job;
    }
    job.inputSizeText = SizeText(*inputSize);

    host_.showConvertingFile(QStringLiteral("Converting ") + fileName + QStringLiteral(" (")
                             + job.inputSizeText + u')');
    if (operation == kSingleFileConversion)
        append(job, QStringLiteral(" (") + job.inputSizeText + u')');
    if (timing == ReportTiming::Immediate)
        host_.yield();

    if (state_.viewInBrowser && !state_.viewerStarted) {
        if (OpenViewerPage(job.inputPath))
            state_.viewerStarted = true;
        else
            state_.viewInBrowser = false;
    }

    job.needsConversion = true;
    return job;
}

void ConversionRun::convertFile(FileJob& job) const
{
    job.outcome = ConvertGraphicsFile(job.inputPath, job.outputPath, job.quality, 0, observer_);
    job.hasOutcome = true;
    DescribeOutcome(job);
}

int ConversionRun::finishFile(FileJob& job)
{
    if (job.needsConversion && job.timing == ReportTiming::Immediate) {
        host_.hideConvertingFile();
        host_.yield();
    }

    if (job.hasOutcome) {
        if (!job.described)
            DescribeOutcome(job);
        append(job, job.resultText);
        if (job.setsQuality) {
            state_.qualityText = QString::number(job.quality);
            host_.runStateChanged();
        }
        if (job.outcome.succeeded() && state_.viewInBrowser)
            writeViewerBlocks(job, job.outputSizeText);
    }

    if (!job.pendingReport.isEmpty()) {
        host_.appendReport(job.pendingReport);
        job.pendingReport.clear();
    }
    return job.result;
}

bool ConversionRun::writeViewerBlocks(FileJob& job, const QString& outputSizeText)
{
    const bool writeInput = job.operation == kBatchConversion
                            || (job.operation == kSingleFileConversion && !state_.inputImageShown);
    if (writeInput) {
        if (!page_.writeInputBlock(job.inputPath, job.inputSizeText, job.fileName)) {
            dropViewerPage(page_.errorString());
            return false;
        }
        if (job.operation == kSingleFileConversion)
            state_.inputImageShown = true;
    }
    if (!page_.writeOutputBlock(job.outputPath, outputSizeText, job.fileName)) {
        dropViewerPage(page_.errorString());
        return false;
    }
    state_.viewerHasImages = true;
    return true;
}

void ConversionRun::dropViewerPage(const QString& why)
{
    // A page that could not be written whole is not shown: it goes, and the run
    // carries on without one.
    page_.discard();
    state_.viewerFileOpen = false;
    state_.viewerHasImages = false;
    state_.viewInBrowser = false;
    host_.prompts().message(kViewerErrorTitle, why, MessageIcon::Exclamation);
}

bool ConversionRun::OpenViewerPage(const QString& inputPath)
{
    const ViewerPage::OpenResult opened = page_.open(inputPath);
    state_.viewerFilepath = page_.filePath();
    state_.viewerFileOpen = opened == ViewerPage::OpenResult::Opened;
    if (opened == ViewerPage::OpenResult::Failed)
        host_.prompts().message(kViewerErrorTitle, page_.errorString(), MessageIcon::Exclamation);
    return state_.viewerFileOpen;
}

void ConversionRun::CloseViewerPage()
{
    if (!page_.isOpen()) {
        state_.viewerFileOpen = false;
        return;
    }
    const bool closed = page_.close();
    state_.viewerFileOpen = false;
    if (!closed && state_.viewerHasImages)
        host_.prompts().message(kViewerErrorTitle, page_.errorString(), MessageIcon::Exclamation);
    if (state_.viewerHasImages)
        host_.appendReport(QStringLiteral("Viewer file: ") + state_.viewerFilepath + kLineEnd);
    else
        page_.discard();
}

} // namespace ptgx
