/*
 * Runs the list command. It takes one folder and an optional --format, checks both, then walks the
 * folder with a ConversionRun in ListInputFolder mode, and the report goes through a CliHost. Bad
 * arguments or a failed folder check give status 2. Status 0 needs both a walk that finished
 * everything and a report written whole.
 */
#include "batch/batch_input.h"
#include "batch/box_message.h"
#include "batch/folder_box.h"
#include "batch/process_files.h"
#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "convert/conversion_run.h"
#include "convert/run_settings.h"

namespace ptgx::cli {

int RunListCommand(const QStringList& args, const CliIo& io)
{
    const ParsedArgs parsed = ParseArgs(args, {"format"}, {});
    if (!parsed.error.isEmpty())
        return UsageError(io, parsed.error);
    if (parsed.positional.size() != 1)
        return UsageError(io, QStringLiteral("list needs one folder"));

    RunSettings settings;
    if (const auto format = parsed.value("format")) {
        // An empty format from this lookup is refused with the list of choices and a hint.
        settings.inputFormat = FormatAtPosition(FormatList::Input, InputFormatPosition(*format));
        if (!settings.inputFormat)
            return UsageError(io,
                QStringLiteral("--format must be ") + FormatChoicesText(FormatList::Input)
                    + FormatHint(FormatList::Input, *format));
    }
    // The host is built before the folder checks so that their messages go through its prompts.
    CliHost host(io, OverwritePolicy::Skip);
    const FolderBoxOutcome box = CheckFolderBox(0, parsed.positional.front());
    // The folder text is stored even when the check failed, because CheckListFolder reads it from
    // settings.
    settings.inputFolder = box.text;
    if (box.message) {
        Show(host.prompts(), *box.message);
        return kExitUsage;
    }
    if (const auto problem = CheckListFolder(0, settings)) {
        Show(host.prompts(), problem->box);
        return kExitUsage;
    }

    ConversionRun run(settings, host);
    // Ctrl-C or a report that could not be written ends the walk.
    run.stopWhen([&host] { return host.stopRequested(); });
    WalkOptions options;
    options.askClearReport = false;
    const WalkResult result = ProcessFiles(run, Operation::ListInputFolder, options);
    return result.allDone() && !host.reportFailed() ? kExitAllDone : kExitNotAllDone;
}

} // namespace ptgx::cli
