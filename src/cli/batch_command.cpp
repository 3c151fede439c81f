/*
 * Runs the batch subcommand. It parses and checks every option, restores a state file into the run
 * settings and lets explicit options override it. It then runs the same folder and input checks as
 * the window and starts RunBatch with a CliHost as the run's host. Any refusal ends with the usage
 * exit code before a file is touched. The exit code reports whether every output now exists and
 * the report reached its stream.
 */
#include "batch/batch_input.h"
#include "single/single_file_checks.h"
#include "batch/box_message.h"
#include "batch/folder_box.h"
#include "batch/process_files.h"
#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_host.h"
#include "cli/files_from.h"
#include "cli/jsonl_report.h"
#include "cli/usable_cpus.h"
#include "cli/state_option.h"
#include "convert/conversion_run.h"
#include "convert/run_settings.h"
#include "support/file_name.h"
#include "support/image_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ptgx::cli {
namespace {

// One conversion per processor the process may use, at most 64.
int DefaultJobs()
{
    return std::min(UsableCpus(), 64);
}

} // namespace

int RunBatchCommand(const QStringList& args, const CliIo& io)
{
    // Same command with no engine-call observer.
    return RunBatchCommand(args, io, nullptr);
}

int RunBatchCommand(const QStringList& args, const CliIo& io, EngineCallObserver* observer)
{
    // Only these names are accepted; anything else with "--" is refused by ParseArgs with a
    // suggestion.
    const ParsedArgs parsed = ParseArgs(args,
        {"input", "output", "from", "to", "quality", "overwrite", "jobs", "state", "shard", "report", "files-from"},
        {"view", "no-view", "recursive", "keep-time", "null"});
    if (!parsed.error.isEmpty())
        return UsageError(io, parsed.error);
    // The batch command takes no positional arguments, so a stray word is refused rather than
    // ignored.
    if (!parsed.positional.isEmpty())
        return UsageError(io, QStringLiteral("unexpected argument %1").arg(parsed.positional.front()));

    if (parsed.flag("view") && parsed.flag("no-view"))
        return UsageError(io, QStringLiteral("--view and --no-view exclude each other"));

    // Trees, shards, the report for programs and kept times.
    WalkSelection selection;
    selection.recursive = parsed.flag("recursive");
    // --shard=0/4 or --shard=x is refused here, before any state file or folder is read.
    if (const auto shard = parsed.value("shard")) {
        selection.shard = ParseShard(*shard);
        if (!selection.shard)
            return UsageError(io, QStringLiteral("--shard must be K/N with 1 <= K <= N, for example 2/8"));
    }
    if (parsed.flag("null") && !parsed.value("files-from"))
        return UsageError(io, QStringLiteral("--null goes with --files-from"));
    if (const auto listFile = parsed.value("files-from")) {
        FileList list;
        // "-" reads the list from the command's standard input instead of a file.
        if (*listFile == QLatin1String("-")) {
            list = ReadFileList(io.in, parsed.flag("null"));
        } else {
            // Opened in binary mode so NUL-separated and raw byte names reach ReadFileList
            // unchanged.
            std::FILE* stream = std::fopen(PathBytes(*listFile).constData(), "rb");
            if (!stream)
                return UsageError(io,
                    QStringLiteral("cannot open the list %1: %2")
                        .arg(*listFile, QString::fromLocal8Bit(std::strerror(errno))));
            list = ReadFileList(stream, parsed.flag("null"));
            std::fclose(stream);
        }
        if (!list.error.isEmpty())
            return UsageError(io, list.error);
        // Given names replace the folder walk; see WalkSelection::listedFiles.
        selection.listedFiles = std::move(list.names);
    }
    bool jsonReport = false;
    if (const auto report = parsed.value("report")) {
        if (*report != QLatin1String("jsonl") && *report != QLatin1String("text"))
            return UsageError(io, QStringLiteral("--report must be text or jsonl"));
        // Only the exact words "text" and "jsonl" pass; text is also the default when --report is
        // absent.
        jsonReport = *report == QLatin1String("jsonl");
    }

    RunSettings settings;
    // A state file comes first, by the window's restore rules; the options override it.
    StateFileSettings fromState;
    // The state is restored before any option is applied, so every option below overrides what the
    // state file set.
    if (const auto stateFile = parsed.value("state")) {
        fromState = RestoreStateIntoSettings(*stateFile, settings);
        if (!fromState.opened)
            return UsageError(
                io, QStringLiteral("cannot open the state file %1: %2").arg(*stateFile, fromState.openError));
    }
    // A missing option is a control left empty: the input checks report it.
    int inputPosition = PositionOfFormat(FormatList::Input, settings.inputFormat);
    int outputPosition = PositionOfFormat(FormatList::Output, settings.outputFormat);
    if (const QString why = TakeFormatOptions(parsed, inputPosition, outputPosition); !why.isEmpty())
        return UsageError(io, why);
    settings.inputFormat = FormatAtPosition(FormatList::Input, inputPosition);
    settings.outputFormat = FormatAtPosition(FormatList::Output, outputPosition);
    // With no state policy, the default is Ask on an interactive terminal and Skip otherwise, so a
    // pipe never waits for an answer.
    OverwritePolicy policy =
        PolicyFromState(fromState, io.interactive ? OverwritePolicy::Ask : OverwritePolicy::Skip);
    if (const auto overwrite = parsed.value("overwrite")) {
        const auto p = ParseOverwritePolicy(*overwrite);
        if (!p)
            return UsageError(io, QStringLiteral("--overwrite must be ask, yes or skip"));
        policy = *p;
    }
    int jobs = DefaultJobs();
    if (const auto jobsText = parsed.value("jobs")) {
        bool ok = false;
        jobs = jobsText->toInt(&ok);
        // Values outside 1..256, or text toInt rejects, are refused. Without --jobs the default is
        // DefaultJobs.
        if (!ok || jobs < 1 || jobs > 256)
            return UsageError(io, QStringLiteral("--jobs must be a number from 1 to 256"));
    }
    // Without --quality, the settings' current quality, as text, goes to CheckBatchInput.
    QString qualityText = QString::number(settings.quality);
    const auto quality = parsed.value("quality");
    if (quality)
        qualityText = *quality;
    // Derived from the policy: Yes turns off the overwrite warning, and only Skip keeps outputs
    // that appear during the run.
    settings.warnOnOverwrite = policy != OverwritePolicy::Yes;
    settings.replaceInputUnasked = false;
    settings.keepTargetsThatAppear = policy == OverwritePolicy::Skip;
    // --view always turns the viewer on. A state file's view counts unless --no-view is given.
    settings.viewInBrowser =
        parsed.flag("view") || (fromState.view.value_or(false) && !parsed.flag("no-view"));

    CliHost host(io, policy);
    Prompts& prompts = host.prompts();
    // Folders typed and folders from a state file get the same check: a state file's
    // folder without its closing separator would otherwise put "outname.jpg" beside
    // the folder "out".
    for (int index = 0; index < 2; ++index) {
        QString& folder = index == 0 ? settings.inputFolder : settings.outputFolder;
        auto given = parsed.value(index == 0 ? "input" : "output");
        if (!given && !folder.isEmpty())
            given = folder;
        if (!given)
            continue;
        const FolderBoxOutcome box = CheckFolderBox(index, *given);
        (index == 0 ? settings.inputFolder : settings.outputFolder) = box.text;
        if (box.message) {
            Show(prompts, *box.message);
            return kExitUsage;
        }
    }
    // A quality is read only for an output format that takes one, and then taken whole:
    // "8x0" is no 80.
    const bool takesQuality = settings.outputFormat && TraitsOf(*settings.outputFormat).takesQuality;
    // Only an explicit --quality is held to the plain-number check; PlainNumberIn refuses "8x0"
    // where a lenient parse might read 80.
    if (quality && takesQuality && !PlainNumberIn(*quality, kMinQuality, kMaxQuality)) {
        Show(prompts,
            {QStringLiteral("Input error"),
                QualityRangeMessage(kMinQuality, kMaxQuality, FormatName(*settings.outputFormat))});
        return kExitUsage;
    }
    if (const auto problem = CheckBatchInput(settings, qualityText)) {
        Show(prompts, problem->box);
        return kExitUsage;
    }

    ConversionRun run(settings, host);
    // host.stopRequested is true after an interrupt or once writing the report has failed, so
    // either ends the walk after the files in hand.
    run.stopWhen([&host] { return host.stopRequested(); });
    run.setEngineCallObserver(observer);
    run.setKeepTime(parsed.flag("keep-time"));
    if (jsonReport) {
        // The text report is turned off, so appendReport writes nothing. Each finished file
        // becomes one JSON line, with paths taken relative to the input and output folder bytes
        // captured here.
        host.setTextReport(false);
        run.setFinishObserver(
            [&host, in = PathBytes(settings.inputFolder), out = PathBytes(settings.outputFolder)](
                const FileJob& job) { host.writeRecord(JsonFileRecord(job, in, out)); });
    }
    WalkOptions options;
    // The command line never asks to clear a report, since its report is standard output.
    options.askClearReport = false;
    options.jobs = jobs;
    host.showProgressLine();
    const BatchOutcome outcome = RunBatch(run, options, selection);
    // The JSON run ends with one summary record. A text run adds the kept count only when some
    // outputs were kept.
    if (jsonReport)
        host.writeRecord(JsonSummaryRecord(
            {FormatNameOrAll(settings.inputFormat), outcome.walk, selection.shard, outcome.viewerPage, jobs}));
    else if (outcome.walk.kept > 0)
        host.appendReport(QStringLiteral("Number of existing outputs kept: %1\r\n").arg(outcome.walk.kept));
    // A set whose every output is there, converted now or kept from before, is a success:
    // a run again after a partial one, or a shard's retry, ends with 0.
    return outcome.walk.complete() && !host.reportFailed() ? kExitAllDone : kExitNotAllDone;
}

} // namespace ptgx::cli
