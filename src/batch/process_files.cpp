#include "batch/process_files.h"

#include "convert/conversion_pool.h"
#include "batch/folder_listing.h"
#include "batch/walk_texts.h"
#include "convert/conversion_run.h"
#include "convert/run_host.h"
#include "support/file_name.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>

namespace ptgx {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct Walk {
    ConversionRun& run;
    const RunSettings& settings;
    RunProgress& progress;
    RunHost& host;
    int operation;
    QList<QByteArray> names; // the whole listing; both passes use it
    QByteArray mask;
    WalkResult result;

    bool matches(const QByteArray& name) const { return MatchesNameMask(name, mask); }

    // Counts a file as handled, and as done when it was listed or converted, before the
    // front end is told, so what it shows reads the counts as they stand.
    void fileHandled(int fileResult)
    {
        if (fileResult == kFileDone) {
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

    void sequentialPass();
    void parallelPass(int jobs);
};

void Walk::sequentialPass()
{
    for (const QByteArray& name : names) {
        if (matches(name)) {
            const int fileResult = run.ProcessFile(operation, FileName(name), false, QString());
            if (fileResult == kFileError) {
                endWithError(run.errorDescription());
                return;
            }
            fileHandled(fileResult);
            if (fileResult == kStopRun)
                return;
        }
        run.yield();
        if (progress.stopRequested) {
            reportStopped();
            return;
        }
    }
}

// Files are prepared (report name, overwrite decision, viewer page) and finished (report,
// viewer blocks) on this thread in listing order; the engine call, the output's size and
// the result's report text are done by a pool of `jobs` threads started once for the run.
// This thread prepares files ahead up to a window of files in hand, so the workers always
// have the next files queued, and a file converted ahead of an earlier, larger one waits
// for its report. A file whose input or output path meets a path of a file in hand waits
// until the files in hand are finished, so it sees the disk exactly as in a sequential run
// (A.BMP and a.bmp both want a.png: the second is asked about the first one's output).
// So does a file about whose existing output the user will be asked: the question comes
// with the report and the progress up to the file before it, as in a sequential run.
//
// This thread sleeps while the workers convert, and is woken for a batch of small files,
// not for each one: when the file it waits for (the last unconverted one of the next
// batch) is converted, or when the workers' queue runs low and needs more files. Waking
// it for every file would hand a core over twice a file; on small files those switches
// cost more than the conversions gain from the second thread.
void Walk::parallelPass(int jobs)
{
    struct InHand {
        FileJob job;
        std::atomic<bool> converted {false};
    };
    // Files in hand: enough queued that a worker never waits for this thread, even when
    // this thread waits for a core, few enough (by count and by input bytes) that Stop,
    // which finishes them all, comes soon.
    const size_t window = static_cast<size_t>(jobs) * 64;
    const qint64 bytesWindow = qint64(jobs) * 8 * 1024 * 1024;
    qint64 bytesInHand = 0;
    std::deque<std::unique_ptr<InHand>> inHand;
    QSet<QByteArray> pathsInHand; // input and output paths of the files in hand
    const QByteArray inputFolder = PathBytes(settings.inputFolder);
    const QByteArray outputFolder = PathBytes(settings.outputFolder);
    qsizetype next = 0;
    bool handOut = true;
    bool waitingForPaths = false; // the next file meets a path of a file in hand
    bool runEnded = false; // a result of -1 ended the run

    // Files finished together after one wait: half the window, so the workers still have
    // the other half queued while this thread reports and hands out more.
    const size_t batch = std::max<size_t>(1, window / 2);
    constexpr qint64 batchBytes = 1024 * 1024;
    // Files queued at or below which a finished file wakes this thread to hand out more.
    const size_t lowWater = static_cast<size_t>(jobs);

    BlockingWaiter sleeper;
    WorkWaiter& waiter = host.workWaiter() ? *host.workWaiter() : sleeper;
    // The file whose conversion ends this thread's wait; null while it is not waiting.
    std::atomic<InHand*> awaited {nullptr};
    // Declared after the files in hand and what its tasks use: it goes first, so no
    // worker outlives them.
    ConversionPool pool(jobs);

    const auto noteStop = [&] {
        if (progress.stopRequested)
            handOut = false;
    };
    const auto defaultOutputPath = [&](const QByteArray& name) {
        return outputFolder + OutputNameFor(name, FormatNameOrAll(settings.outputFormat), QString());
    };
    const auto mayHandOut = [&] {
        return handOut && !waitingForPaths && next < names.size() && inHand.size() < window
            && (inHand.size() <= static_cast<size_t>(jobs) || bytesInHand < bytesWindow);
    };

    for (;;) {
        while (mayHandOut()) {
            const QByteArray& name = names[next];
            if (!matches(name)) {
                ++next;
                continue;
            }
            if (operation == kBatchConversion && !inHand.empty()) {
                const QByteArray outputPath = defaultOutputPath(name);
                if (pathsInHand.contains(inputFolder + name) || pathsInHand.contains(outputPath)
                    || (host.warnOnOverwrite(settings.warnOnOverwrite) && FileExistsAt(outputPath))) {
                    waitingForPaths = true; // finish the files in hand first
                    break;
                }
            }
            ++next;
            auto hand = std::make_unique<InHand>();
            hand->job = run.prepareFile(operation, FileName(name), false, QString(), ReportTiming::Deferred);
            if (hand->job.needsConversion) {
                bytesInHand += hand->job.inputSize;
                pathsInHand.insert(hand->job.inputPath);
                pathsInHand.insert(hand->job.outputPath);
                pool.submit([&converter = run, &pool, &awaited, &waiter, lowWater, h = hand.get()] {
                    converter.convertFile(h->job);
                    // Sequentially consistent with the waiting side below: either it sees
                    // this file converted, or this sees the file awaited.
                    h->converted.store(true);
                    if (awaited.load() == h || pool.queuedTasks() <= lowWater)
                        waiter.wake();
                });
            } else if (hand->job.result == kStopRun || hand->job.result == kFileError) {
                handOut = false;
            }
            inHand.push_back(std::move(hand));
            run.yield();
            noteStop();
        }
        if (inHand.empty())
            break;

        InHand& front = *inHand.front();
        if (front.job.needsConversion && !front.converted.load(std::memory_order_acquire)) {
            // Wait for the last file of the next batch still converting (the front one at
            // the latest); the files before it are then mostly converted too. A batch
            // ends at `batch` files or at `batchBytes` of input, so large files are still
            // reported one by one as they finish.
            size_t batchEnd = std::min(batch, inHand.size());
            qint64 bytes = 0;
            for (size_t i = 0; i < batchEnd; ++i) {
                bytes += inHand[i]->job.inputSize;
                if (bytes >= batchBytes) {
                    batchEnd = i + 1;
                    break;
                }
            }
            InHand* target = &front;
            for (size_t i = batchEnd; i-- > 1;) {
                InHand& h = *inHand[i];
                if (h.job.needsConversion && !h.converted.load()) {
                    target = &h;
                    break;
                }
            }
            awaited.store(target);
            if (!target->converted.load())
                waiter.wait(); // the file converted, the queue ran low, or the window had events
            awaited.store(nullptr);
            run.yield();
            noteStop();
            continue;
        }
        const int fileResult = run.finishFile(front.job);
        if (fileResult == kFileError) {
            // Later files in hand are left out of the report, as in a sequential run,
            // which ends at this file; those not begun are not converted.
            const QString description =
                front.job.errorDescription.isEmpty() ? run.errorDescription() : front.job.errorDescription;
            pool.finish();
            host.hideConvertingFile();
            endWithError(description);
            return;
        }
        if (front.job.needsConversion) {
            bytesInHand -= front.job.inputSize;
            pathsInHand.remove(front.job.inputPath);
            pathsInHand.remove(front.job.outputPath);
        }
        inHand.pop_front();
        waitingForPaths = false;
        fileHandled(fileResult);
        if (fileResult == kStopRun) {
            runEnded = true;
            handOut = false;
        }
        run.yield();
        noteStop();
    }
    host.hideConvertingFile();
    if (progress.stopRequested && !runEnded)
        reportStopped();
}

} // namespace

WalkResult ProcessFiles(ConversionRun& run, int operation, const WalkOptions& options)
{
    const RunSettings& settings = run.settings();
    RunProgress& progress = run.progress();
    RunHost& host = run.host();
    progress.stopRequested = false;
    progress.found = progress.handled = progress.done = 0;
    const QString inputFormat = FormatNameOrAll(settings.inputFormat);
    const QString outputFormat = FormatNameOrAll(settings.outputFormat);

    Walk walk {run, settings, progress, host, operation, {}, {}, {}};
    const bool output = operation == kListOutputFolder;
    const QString folder = output ? settings.outputFolder : settings.inputFolder;
    // Every file for "*" (a listing of all files), else the format's extension.
    const QString format = output ? outputFormat : inputFormat;
    walk.mask = format == QLatin1String("*") ? QByteArray("*") : "*." + format.toLatin1();
    if (operation == kBatchConversion) {
        progress.viewerStarted = false;
        progress.viewerHasImages = false;
        progress.inputImageShown = false;
        progress.viewInBrowser = settings.viewInBrowser;
    }

    const FolderListing listing = ReadFolderListing(folder);
    if (!listing.ok()) {
        walk.endWithError(listing.error);
        return walk.result;
    }
    walk.names = listing.names;
    QSet<QByteArray> inputs;
    for (const QByteArray& name : walk.names)
        if (walk.matches(name)) {
            ++walk.result.found;
            if (operation == kBatchConversion)
                inputs.insert(name);
        }
    run.setRunInputs(std::move(inputs));
    progress.found = walk.result.found;

    if (walk.result.found == 0) {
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

    host.runActivityChanged(operation == kBatchConversion ? RunActivity::Batch : RunActivity::Listing);
    walk.result.walked = true;
    host.progress(0, static_cast<int>(std::min<std::int64_t>(walk.result.found, INT32_MAX)));
    if (options.jobs > 1 && operation == kBatchConversion)
        walk.parallelPass(options.jobs);
    else
        walk.sequentialPass();
    host.runActivityChanged(RunActivity::Idle);
    if (walk.result.endedByError)
        return walk.result;

    const QString summary =
        WalkSummaryLine(operation, inputFormat, outputFormat, walk.result.done, walk.result.found);
    host.appendReport(kCrLf + summary + kCrLf);
    if (operation == kBatchConversion) {
        const ClosingMessage closing =
            MakeClosingMessage(walk.result.done, walk.result.found, progress.stopRequested, summary);
        host.prompts().message(closing.title, closing.text);
    }
    return walk.result;
}

BatchOutcome RunBatch(ConversionRun& run, const WalkOptions& options)
{
    BatchOutcome outcome;
    outcome.walk = ProcessFiles(run, kBatchConversion, options);
    const RunProgress& progress = run.progress();
    // A stopped run or one ended by an error still gets a finished, closed page.
    if (progress.viewerFileOpen)
        run.CloseViewerPage();
    if (progress.viewerHasImages)
        outcome.viewerPage = progress.viewerFilepath;
    return outcome;
}

} // namespace ptgx
