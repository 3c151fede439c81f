/*
 * Builds the fixed strings of a folder walk: the no-files notice, the summary line and the batch
 * run's closing box. Listing the output folder names the output format and the output folder.
 * Every other operation names the input format and the input folder. The format "*" drops the
 * format word.
 */
#include "batch/walk_texts.h"

#include "convert/conversion_run.h"

namespace ptgx {
namespace {

// Numbers in messages and report lines carry one leading blank when not negative.
QString Num(std::int64_t n)
{
    // 5 gives " 5" and -3 gives "-3". So "folder:" + Num(3) reads "folder: 3", and a negative
    // count never gets a double blank.
    return n >= 0 ? QStringLiteral(" %1").arg(n) : QString::number(n);
}

} // namespace

QString NoFilesText(Operation operation, const QString& inputFormat, const QString& outputFormat)
{
    const bool output = operation == Operation::ListOutputFolder;
    const QString& format = output ? outputFormat : inputFormat;
    const QString where = output ? QStringLiteral("output") : QStringLiteral("input");
    if (format == QLatin1String("*"))
        return QStringLiteral("There are no files in the %1 folder.").arg(where);
    return QStringLiteral("There are no %1 files in the %2 folder.").arg(format, where);
}

QString WalkSummaryLine(Operation operation, const QString& inputFormat, const QString& outputFormat,
    std::int64_t done, std::int64_t found, bool inShard)
{
    // Only a batch conversion shows done against found. The listings show found alone and ignore
    // done and inShard.
    if (operation == Operation::BatchConversion)
        return QStringLiteral("Number of %1 files converted:").arg(inputFormat) + Num(done)
            + QStringLiteral(" (of") + Num(found)
            + (inShard ? QStringLiteral(" input in this shard)") : QStringLiteral(" input)"));
    const bool output = operation == Operation::ListOutputFolder;
    const QString& format = output ? outputFormat : inputFormat;
    const QString where = output ? QStringLiteral("output") : QStringLiteral("input");
    QString line = format == QLatin1String("*")
        ? QStringLiteral("Number of files in the %1").arg(where)
        : QStringLiteral("Number of %1 files in the %2").arg(format, where);
    return line + QStringLiteral(" folder:") + Num(found);
}

ClosingMessage MakeClosingMessage(
    std::int64_t done, std::int64_t found, bool stopped, const QString& summaryLine)
{
    // Equal counts are tested before stopped, so a Stop pressed after the last file still closes
    // as all converted.
    if (done == found)
        return {QStringLiteral("All files converted."), summaryLine};
    const QString title = QStringLiteral("Not all files converted.");
    // A stopped run shows its title followed by two blanks and "Operation stopped." in place of
    // the summary line. An unstopped partial run shows the summary line.
    return {title, stopped ? title + QStringLiteral("  Operation stopped.") : summaryLine};
}

} // namespace ptgx
