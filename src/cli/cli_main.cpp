// pantoglyph-cli: batch runs and folder listings without a window.

#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "cli/interrupt.h"
#include "support/allocator_tuning.h"
#include "support/window_routines.h"
#include "text/program_text.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char* argv[])
{
    using namespace ptgx;
    using namespace ptgx::cli;
    KeepConversionBuffersForReuse();
    QCoreApplication app(argc, argv);
    InstallInterruptHandler();
    CliIo io;
    io.interactive = isatty(fileno(stdin)) != 0;
    io.errIsTerminal = isatty(fileno(stderr)) != 0;
    io.outIsTerminal = isatty(fileno(stdout)) != 0;
    io.progressLine = io.errIsTerminal && !io.outIsTerminal;

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return UsageError(io, QStringLiteral("no command given"));
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        WriteText(io.out, UsageText());
        return kExitAllDone;
    }
    if (name == QLatin1String("--version")) {
        WriteText(io.out, QStringLiteral("Pantoglyph %1\n").arg(VersionString()));
        return kExitAllDone;
    }
    const CliCommand* command = FindCommand(name);
    if (!command)
        return UsageError(io, QStringLiteral("unknown command %1").arg(name));

    {
        TerminalPrompts prompts(io, OverwritePolicy::Skip);
        if (!LoadProgramText(
                prompts, QString::fromLatin1(kProgramTextFileName), QCoreApplication::applicationDirPath()))
            return kExitUsage;
    }
    return command->run(args, io);
}
