// pantoglyph-cli save-state FILE: writes a state file from options, for the window's
// "Restore state" or a later "batch --state FILE".

#include "state/state_file.h"
#include "batch/folder_box.h"
#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/terminal_prompts.h"
#include "support/paths.h"

namespace ptgx::cli {

int RunSaveStateCommand(const QStringList& args, const CliIo& io)
{
    // --quality and --jobs are known here only to be refused with a reason.
    const ParsedArgs parsed = ParseArgs(
        args, {"input", "output", "from", "to", "overwrite", "quality", "jobs"}, {"view", "replace"});
    if (!parsed.error.isEmpty())
        return UsageError(io, parsed.error);
    for (const char* option : {"quality", "jobs"})
        if (parsed.value(QLatin1String(option)))
            return UsageError(io, QStringLiteral("a state file holds no --%1").arg(QLatin1String(option)));
    if (parsed.positional.size() != 1)
        return UsageError(io,
            parsed.positional.isEmpty() ? QStringLiteral("save-state needs the state file's name")
                                        : QStringLiteral("unexpected argument %1").arg(parsed.positional[1]));
    const QString path = parsed.positional.front();

    SavedState state;
    if (const QString why = TakeFormatOptions(parsed, state.inputFormatPosition, state.outputFormatPosition);
        !why.isEmpty())
        return UsageError(io, why);
    if (const auto overwrite = parsed.value("overwrite")) {
        const auto policy = ParseOverwritePolicy(*overwrite);
        if (!policy)
            return UsageError(io, QStringLiteral("--overwrite must be ask, yes or skip"));
        state.warnOnOverwrite = *policy != OverwritePolicy::Yes;
    }
    state.viewMultipleInBrowser = parsed.flag("view");

    TerminalPrompts prompts(io, OverwritePolicy::Skip);
    // The folders as the window's boxes hold them once checked: full paths ending in a
    // separator. A folder that is not there yet is saved all the same, with a warning.
    for (int index = 0; index < 2; ++index) {
        const auto given = parsed.value(index == 0 ? "input" : "output");
        if (!given)
            continue;
        const FolderBoxOutcome box = CheckFolderBox(index, *given);
        (index == 0 ? state.inputFolder : state.outputFolder) = box.text;
        if (box.message)
            Show(prompts, *box.message);
    }

    if (FileExists(path) && !parsed.flag("replace")) {
        const bool confirmed = io.interactive
            && prompts.message(QString::fromLatin1(kConfirmOverwriteTitle), ConfirmOverwriteText(path),
                   MessageIcon::None, MessageButtons::YesNoCancel)
                == MessageAnswer::Yes;
        if (!confirmed) {
            WriteText(io.err,
                QStringLiteral("pantoglyph-cli: the state file %1 already exists and was "
                               "left as it is (--replace replaces it)\n")
                    .arg(path));
            return kExitNotAllDone;
        }
    }

    const QString error = WriteStateFile(path, state);
    if (!error.isEmpty()) {
        prompts.message(QString::fromLatin1(kSaveStateTitle),
            QString::fromLatin1(kSaveStateErrorPrefix) + error, MessageIcon::Exclamation, MessageButtons::Ok);
        return kExitNotAllDone;
    }
    return kExitAllDone;
}

} // namespace ptgx::cli
