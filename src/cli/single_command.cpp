// pantoglyph-cli single: the single-file command without a window. The options take
// the place of the convert-single-file dialog and go through the same checks.

#include "batch/box_message.h"
#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "convert/conversion_run.h"
#include "convert/run_settings.h"
#include "single/quality_range.h"
#include "single/single_file_checks.h"
#include "single/single_file_command.h"
#include "support/file_name.h"
#include "support/paths.h"

#include <QDir>

#include <sys/stat.h>

namespace ptgx::cli {
namespace {

// The output formats --to names, in messages: "BMP, PNG, JPG, WEBP, AVIF and TIFF".
QString OutputNamesText()
{
    QStringList names = FormatListEntries(FormatList::Output);
    names.removeFirst(); // "Select"
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// --to BMP,JPG: any order, any case, a name or an extension ("tif"); the conversions
// still run in the order of the format table (BMP, PNG, JPG, WEBP, AVIF, TIFF).
QString ParseFormats(const QString& list, ConvertSingleFileChoice& choice)
{
    for (const QString& item : list.split(u',')) {
        const QString word = item.trimmed();
        const std::optional<ImageFormat> format = FormatOfWord(word);
        if (PositionOfFormat(FormatList::Output, format) == 0)
            return QStringLiteral("--to takes %1, separated by commas").arg(OutputNamesText())
                + FormatHint(FormatList::Output, word);
        SetWanted(choice, *format);
    }
    return {};
}

// --quality FROM[:TO[:STEP]] into the dialog's entries; "" when the form is fine.
QString ParseQuality(const QString& text, SingleFileEntries& entries)
{
    const QStringList parts = text.split(u':');
    if (parts.size() > 3)
        return QStringLiteral("--quality takes FROM[:TO[:STEP]]");
    entries.qualityFromText = parts[0];
    entries.qualityToText = parts.size() > 1 ? parts[1] : QString();
    if (parts.size() > 2) {
        // The direction gives the step its sign: none is typed with it.
        const QString& step = parts[2];
        if (step != QLatin1String("5") && step != QLatin1String("10") && step != QLatin1String("20")
            && step != QLatin1String("30"))
            return QStringLiteral("the quality step must be 5, 10, 20 or 30");
        entries.step = step.toInt();
    }
    return {};
}

// One conversion for each format without a quality, one per quality of the sweep for
// each format that takes one.
int PlannedConversions(const ConvertSingleFileChoice& choice)
{
    const int sweep = static_cast<int>(
        SweepOfRange(choice.qualityFrom, choice.qualityTo, choice.qualityStep).qualities.size());
    int planned = 0;
    for (const FormatTraits& traits : AllFormats())
        if (traits.writable && Wants(choice, traits.format))
            planned += traits.takesQuality ? sweep : 1;
    return planned;
}

} // namespace

int RunSingleCommand(const QStringList& args, const CliIo& io)
{
    const ParsedArgs parsed = ParseArgs(args, {"to", "quality", "overwrite"}, {"view"});
    if (!parsed.error.isEmpty())
        return UsageError(io, parsed.error);
    if (parsed.positional.isEmpty())
        return UsageError(io, QStringLiteral("single needs the FILE to convert"));
    if (parsed.positional.size() > 1)
        return UsageError(io, QStringLiteral("unexpected argument %1").arg(parsed.positional[1]));

    // Absolute, so the outputs and the viewer page go next to the file.
    const QString named = parsed.positional.front();
    const QString filePath =
        QDir::cleanPath(named.startsWith(u'/') ? named : CurrentFolderPath() + u'/' + named);
    struct stat file { };
    if (::stat(PathBytes(filePath).constData(), &file) != 0) {
        WriteText(io.err, QStringLiteral("pantoglyph-cli: no such file: %1\n").arg(ShownText(filePath)));
        return kExitUsage;
    }
    if (!S_ISREG(file.st_mode)) { // a folder, a FIFO, a device
        WriteText(
            io.err, QStringLiteral("pantoglyph-cli: not a regular file: %1\n").arg(ShownText(filePath)));
        return kExitUsage;
    }

    ConvertSingleFileChoice choice;
    const auto formats = parsed.value("to");
    if (!formats)
        return UsageError(io,
            QStringLiteral("single needs --to with one or more of %1")
                .arg(FormatChoicesText(FormatList::Output)
                         .replace(QStringLiteral(" or "), QStringLiteral(", "))));
    if (const QString why = ParseFormats(*formats, choice); !why.isEmpty())
        return UsageError(io, why);
    const QString ownFormat = OwnFormatOfPath(filePath);
    if (const auto own = FormatOfName(ownFormat); own && Wants(choice, *own))
        return UsageError(io,
            QStringLiteral("%1 is a %2 file already; choose another output format").arg(filePath, ownFormat));

    SingleFileEntries entries;
    entries.bmp = choice.bmp;
    entries.png = choice.png;
    entries.jpg = choice.jpg;
    entries.webp = choice.webp;
    entries.avif = choice.avif;
    entries.tiff = choice.tiff;
    entries.qualityFromText = QStringLiteral("90");
    // Read only when an output takes a quality, as the dialog reads its quality row.
    const bool takesQuality = !QualityFormatName(entries).isEmpty();
    if (const auto quality = parsed.value("quality"); quality && takesQuality) {
        if (const QString why = ParseQuality(*quality, entries); !why.isEmpty())
            return UsageError(io, why);
    }

    OverwritePolicy policy = io.interactive ? OverwritePolicy::Ask : OverwritePolicy::Skip;
    if (const auto overwrite = parsed.value("overwrite")) {
        const auto given = ParseOverwritePolicy(*overwrite);
        if (!given)
            return UsageError(io, QStringLiteral("--overwrite must be ask, yes or skip"));
        policy = *given;
    }

    RunSettings settings;
    settings.warnOnOverwrite = policy != OverwritePolicy::Yes;
    settings.replaceInputUnasked = false;
    CliHost host(io, policy);

    // Each quality is taken whole: "1e2" is no 12, "8x0" no 80.
    for (const QString* text : {&entries.qualityFromText, &entries.qualityToText}) {
        if (takesQuality && !text->isEmpty() && !PlainNumberIn(*text, kMinQuality, kMaxQuality)) {
            Show(host.prompts(),
                {QStringLiteral("Input error"),
                    QualityRangeMessage(kMinQuality, kMaxQuality, QualityFormatName(entries))});
            return kExitUsage;
        }
    }
    const SingleFileCheckResult checked = CheckSingleFileEntries(entries, kMinQuality, kMaxQuality);
    if (!checked.passed) {
        host.prompts().message(checked.title, checked.text, checked.icon, MessageButtons::Ok);
        return kExitUsage;
    }
    choice.proceed = true;
    choice.warnOnOverwrite = policy != OverwritePolicy::Yes;
    choice.viewInBrowser = parsed.flag("view");
    choice.qualityFrom = checked.qualityFrom;
    choice.qualityTo = checked.qualityTo;
    choice.qualityStep = checked.qualityStep;

    host.showProgressLine(PlannedConversions(choice));
    ConversionRun run(settings, host);
    run.stopWhen([&host] { return host.stopRequested(); });
    SingleFileCommand command(run);
    const SingleFileOutcome outcome = command.convert(filePath, choice);
    return outcome.allDone() && !host.reportFailed() ? kExitAllDone : kExitNotAllDone;
}

} // namespace ptgx::cli
