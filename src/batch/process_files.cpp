#include "batch/process_files.h"

#include "batch/folder_listing.h"
#include "batch/folder_tree.h"
#include "batch/walk_texts.h"
#include "convert/conversion_run.h"
#include "convert/ordered_conversions.h"
#include "convert/run_host.h"
#include "support/file_name.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace ptgx {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct Walk {
    ConversionRun& run;
    const RunSettings& settings;
    RunProgress& progress;
    RunHost& host;
    Operation operation;
    QList<QByteArray> names; // the whole listing; both passes use it
    std::optional<ImageFormat> format; // the files walked; none: every file
    WalkResult result;

    QHash<QByteArray, QString> unreadable; // folders of a tree that could not be read

    // A file of the format, or a folder of the tree that could not be read (counted as
    // an input that failed, so that the run does not end as if all were converted).
    bool matches(const QByteArray& name) const
    {
        return !format || HasExtensionOf(name, *format) || unreadable.contains(name);
    }

    // Counts a file as handled, and as done when it was listed or converted, before the
    // front end is told, so what it shows reads the counts as they stand.
    void fileHandled(FileResult fileResult)
    {
        if (fileResult == FileResult::Done) {
            ++result.done;
            ++progress.done;
        }
        ++progress.handled;
        host.progress(static_cast<int>(std::min<std::int64_t>(progress.handled, INT32_MAX)),
            static_cast<int>(std::min<std::int64_t>(result.found, INT32_MAX)));
    }

    void endWithError(const QString& description)
    {
        result.endedByError = true;
        host.prompts().message(QStringLiteral("Error"), description, MessageIcon::Information);
    }

    void reportStopped()
    {
        host.appendReport(QStringLiteral("Operation stopped.") + kCrLf);
        progress.viewInBrowser = false;
        result.stopped = true;
    }

    void workingPass(int jobs);
};

// The folder's files in listing order for the ordered scheduler. A file whose input or
// output path meets a path of a file in hand waits until the files in hand are finished,
// so it sees the disk exactly as in a sequential run (A.BMP and a.bmp both want a.png:
// the second finds the first one's output). So does a file about whose existing output
// the user will be asked: the question comes after the report and the progress of the
// file before it, as in a sequential run.
class FolderFiles : public OrderedSource {
public:
    explicit FolderFiles(Walk& walk)
        : walk_(walk),
          inputFolder_(PathBytes(walk.settings.inputFolder)),
          outputFolder_(PathBytes(walk.settings.outputFolder))
    { }

    NextFile next(const FilesInHand& hand) override
    {
        while (next_ < walk_.names.size() && !walk_.matches(walk_.names[next_]))
            ++next_;
        if (next_ >= walk_.names.size())
            return NextFile::None;
        if (hand.empty() || walk_.operation != Operation::BatchConversion || !walk_.settings.outputFormat
            || walk_.unreadable.contains(walk_.names[next_]))
            return NextFile::Now;
        const QByteArray& name = walk_.names[next_];
        const QByteArray outputPath =
            outputFolder_ + OutputRelativeName(name, *walk_.settings.outputFormat, QString());
        if (hand.holdsPath(inputFolder_ + name) || hand.holdsPath(outputPath)
            || (walk_.run.warnsBeforeReplacing(Operation::BatchConversion, inputFolder_ + name, outputPath)
                && FileExistsAt(outputPath)))
            return NextFile::AfterEarlier;
        return NextFile::Now;
    }

    FileJob prepare(bool reportHeld) override
    {
        if (const auto folder = walk_.unreadable.constFind(walk_.names[next_]); folder != walk_.unreadable.cend()) {
            ++next_;
            return walk_.run.unreadableFolderJob(folder.key(), *folder, reportHeld);
        }
        const FileName name(walk_.names[next_++]);
        FileRequest request = walk_.run.requestFor(walk_.operation, name, QString());
        request.engineThreads = engineThreads_;
        return walk_.run.prepareFile(request, reportHeld);
    }

    // Fewer files than workers: each file may use the cores the others leave.
    void setEngineThreads(int threads) { engineThreads_ = std::max(1, threads); }

    void convert(FileJob& job) override { walk_.run.convertFile(job); }

    AfterFinish finish(FileJob& job) override
    {
        const FileResult fileResult = walk_.run.finishFile(job);
        if (fileResult == FileResult::Error) {
            walk_.endWithError(job.error->text());
            return AfterFinish::EndNow;
        }
        walk_.fileHandled(fileResult);
        // The user cancelled every file, or the engine cannot read or write the format at
        // all: the run ends at this file.
        return fileResult == FileResult::StopRun ? AfterFinish::EndNow : AfterFinish::Continue;
    }

    void takeBack(FileJob& job) override { walk_.run.takeBack(job); }

private:
    Walk& walk_;
    const QByteArray inputFolder_;
    const QByteArray outputFolder_;
    qsizetype next_ = 0;
    int engineThreads_ = 1;
};

void Walk::workingPass(int jobs)
{
    // Files in hand: enough queued that a worker never waits for this thread, even when
    // this thread waits for a core; few enough (by count and by input bytes) that a
    // question or an ending error comes soon. One worker takes one file at a time: each
    // file is prepared once the one before it is reported, and Stop is seen between them.
    LookAhead lookAhead;
    if (jobs > 1) {
        lookAhead.files = static_cast<size_t>(jobs) * 64;
        lookAhead.bytes = qint64(jobs) * 8 * 1024 * 1024;
        lookAhead.reportBatch = lookAhead.files / 2;
    }
    FolderFiles files(*this);
    if (result.found < jobs)
        files.setEngineThreads(static_cast<int>(jobs / std::max<std::int64_t>(1, result.found)));
    OrderedConversions conversions(run, jobs, lookAhead);
    if (conversions.run(files) == OrderedEnding::Stopped)
        reportStopped();
}

} // namespace

WalkResult ProcessFiles(
    ConversionRun& run, Operation operation, const WalkOptions& options, const WalkSelection& selection)
{
    const RunSettings& settings = run.settings();
    RunProgress& progress = run.progress();
    RunHost& host = run.host();
    progress.stop.reset();
    progress.found = progress.handled = progress.done = progress.kept = 0;
    const QString inputFormat = FormatNameOrAll(settings.inputFormat);
    const QString outputFormat = FormatNameOrAll(settings.outputFormat);

    const bool output = operation == Operation::ListOutputFolder;
    // Every file for no format (a listing of all files), else the format's files.
    Walk walk {run, settings, progress, host, operation, {},
        output ? settings.outputFormat : settings.inputFormat, {}, {}};
    const QString folder = output ? settings.outputFolder : settings.inputFolder;
    if (operation == Operation::BatchConversion) {
        progress.viewerStarted = false;
        progress.viewerHasImages = false;
        progress.inputImageShown = false;
        progress.viewInBrowser = settings.viewInBrowser;
    }

    const bool listed = selection.listedFiles && operation == Operation::BatchConversion;
    const bool tree = selection.recursive && operation == Operation::BatchConversion;
    if (listed) {
        // No walk: only the listed files are looked at, each when its turn comes.
        walk.names = *selection.listedFiles;
        run.setMissingInputFails(true);
    } else {
        const FolderListing listing = tree
            ? ReadFolderTree(folder, settings.outputFolder, selection.beforeOpeningFolder)
            : ReadFolderListing(folder);
        if (!listing.ok()) {
            walk.endWithError(listing.error);
            return walk.result;
        }
        walk.names = listing.names;
        walk.unreadable = listing.unreadable;
    }
    QSet<QByteArray> inputs;
    for (const QByteArray& name : walk.names)
        if (walk.matches(name)) {
            ++walk.result.found;
            if (operation == Operation::BatchConversion && !walk.unreadable.contains(name))
                inputs.insert(name);
        }
    run.setRunInputs(std::move(inputs));
    // Every input of the tree stays protected above; only the shard's files are walked,
    // chosen by their output paths, so inputs with one output share a shard.
    const std::int64_t foundInFolder = walk.result.found;
    const bool sharded = selection.shard && operation == Operation::BatchConversion;
    if (sharded) {
        QList<QByteArray> mine;
        for (QByteArray& name : walk.names)
            if (walk.matches(name)
                && InShard(OutputRelativeName(name, settings.outputFormat.value_or(ImageFormat::Bmp), QString()),
                    *selection.shard))
                mine.push_back(std::move(name));
        walk.names = std::move(mine);
        walk.result.found = walk.names.size();
    }
    progress.found = walk.result.found;

    // A shard without files of a folder that has some is a run with nothing to do.
    if (foundInFolder == 0) {
        host.prompts().message(QStringLiteral("No files"), NoFilesText(operation, inputFormat, outputFormat),
            MessageIcon::Exclamation);
        if (!output)
            progress.viewInBrowser = false;
        return walk.result;
    }

    if (options.askClearReport && !host.reportIsEmpty()) {
        if (host.prompts().message(QString(), QStringLiteral("Clear report window first?"), MessageIcon::None,
                MessageButtons::YesNo)
            == MessageAnswer::Yes)
            host.clearReport();
        else
            host.appendReport(kCrLf + QStringLiteral("--------------------") + kCrLf);
    }

    host.runActivityChanged(
        operation == Operation::BatchConversion ? RunActivity::Batch : RunActivity::Listing);
    walk.result.walked = true;
    host.progress(0, static_cast<int>(std::min<std::int64_t>(walk.result.found, INT32_MAX)));
    // A listing converts nothing: one worker stands idle.
    walk.workingPass(operation == Operation::BatchConversion ? std::max(1, options.jobs) : 1);
    host.runActivityChanged(RunActivity::Idle);
    walk.result.kept = progress.kept;
    if (walk.result.endedByError)
        return walk.result;

    const QString summary =
        WalkSummaryLine(operation, inputFormat, outputFormat, walk.result.done, walk.result.found, sharded);
    host.appendReport(kCrLf + summary + kCrLf);
    if (operation == Operation::BatchConversion) {
        const ClosingMessage closing =
            MakeClosingMessage(walk.result.done, walk.result.found, walk.result.stopped, summary);
        host.prompts().message(closing.title, closing.text);
    }
    return walk.result;
}

BatchOutcome RunBatch(ConversionRun& run, const WalkOptions& options, const WalkSelection& selection)
{
    BatchOutcome outcome;
    outcome.walk = ProcessFiles(run, Operation::BatchConversion, options, selection);
    const RunProgress& progress = run.progress();
    // A stopped run or one ended by an error still gets a finished, closed page.
    if (progress.viewerFileOpen)
        run.CloseViewerPage();
    if (progress.viewerHasImages)
        outcome.viewerPage = progress.viewerFilepath;
    return outcome;
}

} // namespace ptgx
