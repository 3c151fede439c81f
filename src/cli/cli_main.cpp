// pantoglyph-cli: batch runs and folder listings without a window.

#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "cli/suggestion.h"
#include "support/allocator_tuning.h"
#include "support/descriptor_limit.h"
#include "support/file_name.h"
#include "support/window_routines.h"
#include "text/program_text.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>

// Only a first Ctrl-C during loading or parsing sets the stop flag, because
// InstallInterruptHandler runs before anything else that could take long; a second one quits at
// once.
int main(int argc, char* argv[])
{
    using namespace ptgx;
    using namespace ptgx::cli;
    KeepConversionBuffersForReuse();
    RaiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    InstallInterruptHandler();
    CliIo io;
    io.interactive = isatty(fileno(stdin)) != 0;
    io.errIsTerminal = isatty(fileno(stderr)) != 0;
    io.outIsTerminal = isatty(fileno(stdout)) != 0;
    // The one place decides both flags below: None turns the progress line off, and
    // SharedWithReport means the report and the line are written to the same terminal.
    const ProgressLinePlace place = ProgressLinePlaceFor(fileno(stdout), fileno(stderr));
    io.progressLine = place != ProgressLinePlace::None;
    io.reportSharesTerminal = place == ProgressLinePlace::SharedWithReport;

    const auto isHelp = [](const QString& a) {
        return a == QLatin1String("--help") || a == QLatin1String("-h");
    };
    const auto isVersion = [](const QString& a) {
        return a == QLatin1String("--version") || a == QLatin1String("-V");
    };
    const auto writeVersion = [&io] {
        WriteText(io.out, QStringLiteral("Pantoglyph %1\n").arg(VersionString()));
        return kExitAllDone;
    };

    // Every byte of an argument is kept: a folder or file name need not be UTF-8.
    QStringList args;
    // argv[0] is skipped, so args holds only what the user typed.
    for (int i = 1; i < argc; ++i)
        args << PathText(argv[i]);
    if (args.isEmpty())
        return UsageError(io, QStringLiteral("no command given"));
    // The first argument is the command name or a global --help or --version; what follows stays
    // in args and goes to the command.
    const QString name = args.takeFirst();
    if (isHelp(name)) {
        WriteText(io.out, UsageText());
        return kExitAllDone;
    }
    if (isVersion(name))
        return writeVersion();
    const CliCommand* command = FindCommand(name);
    if (!command) {
        QString why = QStringLiteral("unknown command %1").arg(name);
        // The hint is added only when ClosestName returns a name.
        if (const QString closest = ClosestName(name, CommandNames()); !closest.isEmpty())
            why += QStringLiteral(" (did you mean %1?)").arg(closest);
        return UsageError(io, why);
    }
    // COMMAND --help and COMMAND --version anywhere before "--" answer and do nothing else.
    const qsizetype end =
        args.contains(QStringLiteral("--")) ? args.indexOf(QStringLiteral("--")) : args.size();
    const QStringList options = args.mid(0, end);
    if (std::any_of(options.begin(), options.end(), isHelp)) {
        WriteText(io.out, CommandUsage(*command));
        return kExitAllDone;
    }
    if (std::any_of(options.begin(), options.end(), isVersion))
        return writeVersion();

    {
        // These prompts live only in this scope and only report a failure to load the program
        // text; the command builds its own host and prompts after they are gone.
        TerminalPrompts prompts(io, OverwritePolicy::Skip);
        if (!LoadProgramText(
                prompts, QString::fromLatin1(kProgramTextFileName), QCoreApplication::applicationDirPath()))
            return kExitUsage;
    }
    // The command gets every argument after its name, "--" included.
    return command->run(args, io);
}
