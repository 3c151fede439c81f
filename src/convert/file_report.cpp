/*
 * Builds the report text for each file of a run and settles each converted file's result.
 * DescribeOutcome is the central step: it checks that a claimed output really exists and writes
 * either the success line or the failure block. It sets FileResult and can turn a write failure
 * into a kept output when something appeared at the target meanwhile. The smaller functions
 * produce the fixed notes and lines that the run writes for listed, skipped, refused and cancelled
 * files.
 */
#include "convert/file_report.h"

#include "convert/output_names.h"
#include "convert/protected_targets.h"
#include "support/file_name.h"
#include "support/folder_handle.h"

#include <QLocale>

#include <optional>

namespace ptgx {
namespace {

QString SideWord(FailedSide side)
{
    switch (side) {
    case FailedSide::Read: return QStringLiteral("Read");
    case FailedSide::Write: return QStringLiteral("Write");
    // With no side the word is empty, so the failure line reads "***  error:".
    case FailedSide::None: break;
    }
    return {};
}

bool StopsTheRun(const FileJob& job)
{
    const EngineMessage kind = job.outcome.kind;
    // A read failure stops only a single-file run; an unsupported input or output format stops any
    // run.
    return (job.singleFileOperation() && job.outcome.side == FailedSide::Read)
        || kind == EngineMessage::InputFormatNotSupported || kind == EngineMessage::OutputFormatNotSupported;
}

// The size of what stands at the job's output, looked up through the held output folder
// where the output lies in it.
std::optional<qint64> OutputSize(const FileJob& job)
{
    // Looking the output up through the held folder finds it even if the path's folders changed
    // meanwhile; outputs outside that folder are looked up by path.
    if (job.target.outputFolder)
        if (const auto name = job.target.outputFolder->nameOf(job.target.outputPath))
            return job.target.outputFolder->fileSize(*name);
    return FileSizeAt(job.target.outputPath);
}

std::optional<ImageFormat> WrittenFormat(const FileJob& job)
{
    const QByteArray& path = job.target.outputPath;
    const qsizetype point = path.lastIndexOf('.');
    // The format comes from the text after the last point, e.g. "photo.jpg" gives "jpg"; a path
    // with no point gives an empty extension.
    return FormatOfExtension(point < 0 ? QByteArray() : path.mid(point + 1));
}

} // namespace

QString SizeText(qint64 size)
{
    // Uses the default locale's digit grouping, e.g. 1234 as "1,234 bytes" in an English locale.
    return QLocale().toString(size) + QStringLiteral(" bytes");
}

QString ReportedName(const QByteArray& fileName)
{
    const auto [subfolder, bareName] = SplitSubfolder(fileName);
    // Only the bare name is lower-cased; the subfolder part keeps its case.
    return ShownText(subfolder) + ShownText(DisplayText(bareName).toLower());
}

QString ListedSizeText(qint64 size)
{
    return QStringLiteral("  ") + SizeText(size) + kReportLineEnd;
}

Error FileNotFound(const QByteArray& path)
{
    return Error(ErrorCode::FileNotFound, QStringLiteral("File not found: ") + ShownText(path));
}

QString NotOverwrittenNote(std::optional<ImageFormat> outputFormat)
{
    return QStringLiteral("Existing ") + FormatNameOrAll(outputFormat)
        + QStringLiteral(" file not overwritten.");
}

QString RefusedNote(const QString& what, const QString& outputName)
{
    return QStringLiteral("Not converted: the output would replace ") + what + QStringLiteral(" (")
        + outputName + QStringLiteral(").");
}

QString NotConvertedText(const QString& note)
{
    return QStringLiteral(" -- ") + note + kReportLineEnd;
}

QString CancelledText()
{
    return kReportLineEnd + QStringLiteral("Operation cancelled.") + kReportLineEnd;
}

bool ShowsQuality(const FileJob& job)
{
    // Quality is shown only for a successful single-file conversion whose written extension names
    // a format that takes a quality.
    if (!job.singleFileOperation() || !job.outcome.succeeded())
        return false;
    const std::optional<ImageFormat> written = WrittenFormat(job);
    return written && TraitsOf(*written).takesQuality;
}

void DescribeOutcome(FileJob& job)
{
    std::optional<qint64> outputSize;
    if (job.outcome.succeeded()) {
        // This runs before the report is built, so a missing output falls into the failure branch
        // below.
        outputSize = OutputSize(job);
        // The engine said it wrote the file, yet it is not there: a failed write.
        if (!outputSize)
            job.outcome =
                ConversionOutcome::failure(FailedSide::Write, QStringLiteral("Output file not found."));
    }

    OutcomeReport report;
    QString& text = report.text;
    if (job.outcome.succeeded()) {
        report.outputSize = *outputSize;
        report.written = OutputIdentity(job.target);
        if (job.singleFileOperation()) {
            // A single-file success reads, e.g., " converted to", then a new line, then "photo.jpg
            // (1,234 bytes) with quality 90." followed by a blank line.
            text += QStringLiteral(" converted to") + kReportLineEnd + job.target.outputName
                + QStringLiteral(" (") + SizeText(*outputSize) + u')';
            if (ShowsQuality(job))
                text += QStringLiteral(" with quality ") + QString::number(job.request.quality);
            text += u'.' + kReportLineEnd + kReportLineEnd;
        } else {
            text += QStringLiteral(" -> ") + job.target.outputName + QStringLiteral(" [OK]") + kReportLineEnd;
        }
        job.result = FileResult::Done;
    } else {
        const EngineMessage kind = job.outcome.kind;
        text += kReportLineEnd + QStringLiteral("*** ") + SideWord(job.outcome.side)
            + QStringLiteral(" error: ") + job.outcome.message + kReportLineEnd;
        // The hints are extra indented lines under the failure line, each tied to one input or
        // output format and one engine message.
        if (job.inputFormat == ImageFormat::Bmp && kind == EngineMessage::UnsupportedOption)
            text += QStringLiteral("      BMP file may be compressed.") + kReportLineEnd;
        if (kind == EngineMessage::InvalidBitsPerPixel && job.request.outputFormat == ImageFormat::Jpg)
            text += QStringLiteral("      Bits per pixel in input image may be too small "
                                   "for saving as JPG file.")
                + kReportLineEnd;
        text += kReportLineEnd;
        // On failure outputSize stays -1 and written stays empty.
        job.result = FileResult::NotDone;
        // Nothing stood at the target when it was checked, and something stands there now:
        // another process made it meanwhile. A run that keeps existing outputs keeps it.
        if (job.request.keepsTargetThatAppears && job.target.replaceRule == ReplaceRule::NoReplace
            && job.outcome.side == FailedSide::Write && OutputSize(job)) {
            // The whole failure block is replaced by the not-overwritten note; the result stays
            // NotDone.
            job.kept = true;
            job.note = NotOverwrittenNote(job.request.outputFormat);
            text = NotConvertedText(job.note) + kReportLineEnd;
        }
    }
    // A kept output never stops the run, even when the failure would otherwise stop it.
    if (StopsTheRun(job) && !job.kept)
        job.result = FileResult::StopRun;
    job.described = std::move(report);
}

} // namespace ptgx
