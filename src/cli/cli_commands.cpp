/*
 * Holds the table of subcommands, each with its name, its synopsis lines and the function that
 * runs it. Lookup and the list of names come from that table. The usage text is built by lining up
 * each synopsis under a shared "usage:" column and appending a list of formats drawn from the
 * format table. UsageError writes a reason and the full usage text to standard error and returns
 * the usage exit code.
 */
#include "cli/cli_commands.h"

#include "support/image_format.h"

#include <array>

namespace ptgx::cli {
namespace {

// Every subcommand, in the order of the usage text.
constexpr std::array kCommands {
    CliCommand {"batch",
        "batch --input DIR --output DIR --from FMT --to FMT\n"
        "                     [--quality N] [--view|--no-view] [--overwrite ask|yes|skip] [--jobs N]\n"
        "                     [--state FILE]\n"
        "                     [--recursive] [--shard K/N] [--report text|jsonl] [--keep-time]",
        RunBatchCommand},
    CliCommand {"list", "list DIR [--format FMT]", RunListCommand},
    CliCommand {"single",
        "single FILE --to FMT[,FMT...] [--quality FROM[:TO[:STEP]]] [--view]\n"
        "                     [--overwrite ask|yes|skip]",
        RunSingleCommand},
    CliCommand {"save-state",
        "save-state FILE [--input DIR] [--output DIR] [--from FMT]\n"
        "                     [--to FMT] [--overwrite ask|yes|skip] [--view] [--replace]",
        RunSaveStateCommand},
    CliCommand {"summarize", "summarize REPORT...", RunSummarizeCommand},
};

} // namespace

const CliCommand* FindCommand(const QString& name)
{
    // A linear, case-sensitive search, so "Batch" finds nothing.
    for (const CliCommand& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

QStringList CommandNames()
{
    QStringList names;
    for (const CliCommand& command : kCommands)
        names << QLatin1String(command.name);
    return names;
}

namespace {

// A command's synopsis under "usage: ", continuation lines under its first option.
QString Synopsis(const CliCommand& command)
{
    // For batch, head is 7 blanks, "pantoglyph-cli " (15 characters), "batch" and one blank: 28
    // characters. Continuation lines are therefore indented 28 columns and start under "--input",
    // since the first line begins at column 7 after "usage: ".
    const QString head = QStringLiteral("       pantoglyph-cli %1 ").arg(QLatin1String(command.name));
    const QStringList lines = QString::fromUtf8(command.synopsis).split(u'\n');
    QString text = QStringLiteral("pantoglyph-cli ") + lines.front() + u'\n';
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += QString(head.size(), u' ') + lines[i].trimmed() + u'\n';
    return text;
}

// The formats FMT stands for, from the format table.
QString FormatsText()
{
    const auto names = [](FormatList list) {
        QStringList entries = FormatListEntries(list);
        // The first entry of each list is "Select", which is not a format.
        entries.removeFirst(); // "Select"
        return entries.join(QStringLiteral(", "));
    };
    QStringList extensions, quality;
    // Extensions and quality formats are gathered from every format in table order, whatever lists
    // they appear in.
    for (const FormatTraits& traits : AllFormats()) {
        for (const char* extension : traits.extensions)
            extensions << QStringLiteral(".") + QLatin1String(extension);
        if (traits.takesQuality)
            quality << QLatin1String(traits.name);
    }
    return QStringLiteral("FMT is a format's name in any case, or one of its extensions such as tif:\n"
                          "  read     %1\n"
                          "  written  %2\n"
                          "  quality  %3\n"
                          "Files of a format are found by its extensions, in any case: %4.\n")
        .arg(names(FormatList::Input), names(FormatList::Output), quality.join(QStringLiteral(", ")),
            extensions.join(QStringLiteral(" ")));
}

} // namespace

QString UsageText()
{
    QString text = QStringLiteral("usage:");
    bool first = true;
    for (const CliCommand& command : kCommands) {
        // "usage:" plus one blank and the 7 blanks used for the later lines are the same width, so
        // every command starts in the same column.
        text += (first ? QStringLiteral(" ") : QStringLiteral("       ")) + Synopsis(command);
        first = false;
    }
    // One shared line for --help and --version follows the commands, then the format list.
    text += QStringLiteral("       pantoglyph-cli [COMMAND] --help | --version\n");
    return text + FormatsText();
}

QString CommandUsage(const CliCommand& command)
{
    // Same layout as UsageText but for one command, with that command's own help line.
    return QStringLiteral("usage: ") + Synopsis(command)
        + QStringLiteral("       pantoglyph-cli %1 --help | --version\n").arg(QLatin1String(command.name))
        + FormatsText();
}

void WriteText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Flushed at once, so a message cannot stay buffered behind report lines written to the other
    // stream.
    std::fflush(stream);
}

int UsageError(const CliIo& io, const QString& why)
{
    // The reason comes first on its own line, then the usage text of every command, not only the
    // one that failed.
    WriteText(io.err, QStringLiteral("pantoglyph-cli: %1\n").arg(why) + UsageText());
    return kExitUsage;
}

} // namespace ptgx::cli
