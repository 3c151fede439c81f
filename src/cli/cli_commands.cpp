#include "cli/cli_commands.h"

#include <array>

namespace ptgx::cli {
namespace {

// Every subcommand, in the order of the usage text.
constexpr std::array kCommands {
    CliCommand {"batch",
        "batch --input DIR --output DIR --from BMP|PNG|JPG|GIF --to BMP|PNG|JPG\n"
        "                     [--quality N] [--view|--no-view] [--overwrite ask|yes|skip] [--jobs N]\n"
        "                     [--state FILE]",
        RunBatchCommand},
    CliCommand {"list", "list DIR [--format BMP|PNG|JPG|GIF]", RunListCommand},
    CliCommand {"single",
        "single FILE --to FMT[,FMT...] [--quality FROM[:TO[:STEP]]] [--view]\n"
        "                     [--overwrite ask|yes|skip]",
        RunSingleCommand},
    CliCommand {"save-state",
        "save-state FILE [--input DIR] [--output DIR] [--from BMP|PNG|JPG|GIF]\n"
        "                     [--to BMP|PNG|JPG] [--overwrite ask|yes|skip] [--view] [--replace]",
        RunSaveStateCommand},
};

} // namespace

const CliCommand* FindCommand(const QString& name)
{
    for (const CliCommand& command : kCommands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

QString UsageText()
{
    QString text = QStringLiteral("usage:");
    bool first = true;
    for (const CliCommand& command : kCommands) {
        const QString head = QStringLiteral("       pantoglyph-cli %1 ").arg(QLatin1String(command.name));
        // Continuation lines line up under the first option.
        const QStringList lines = QString::fromUtf8(command.synopsis).split(u'\n');
        text += (first ? QStringLiteral(" ") : QStringLiteral("       ")) + QStringLiteral("pantoglyph-cli ")
            + lines.front() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(head.size(), u' ') + lines[i].trimmed() + u'\n';
        first = false;
    }
    text += QStringLiteral("       pantoglyph-cli --help | --version\n");
    return text;
}

void WriteText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

int UsageError(const CliIo& io, const QString& why)
{
    WriteText(io.err, QStringLiteral("pantoglyph-cli: %1\n").arg(why) + UsageText());
    return kExitUsage;
}

} // namespace ptgx::cli
