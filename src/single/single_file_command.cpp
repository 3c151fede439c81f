#include "single/single_file_command.h"

#include "convert/conversion_pool.h"
#include "convert/conversion_run.h"
#include "convert/decoded_input.h"
#include "convert/run_host.h"
#include "convert/work_waiter.h"
#include "single/quality_range.h"
#include "support/file_formats.h"
#include "support/file_name.h"
#include "support/launcher.h"
#include "support/paths.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>

namespace ptgx {

namespace {

// Puts the run state back to "no run" however the conversions end.
class ActivityScope {
public:
    ActivityScope(RunHost& host, RunActivity activity) : host_(host) { host_.runActivityChanged(activity); }
    ~ActivityScope() { host_.runActivityChanged(RunActivity::Idle); }
    ActivityScope(const ActivityScope&) = delete;
    ActivityScope& operator=(const ActivityScope&) = delete;

private:
    RunHost& host_;
};

} // namespace

SingleFileCommand::SingleFileCommand(ConversionRun& run)
    : run_(run), jobs_(std::max(1, static_cast<int>(std::thread::hardware_concurrency())))
{ }

SingleFileOutcome SingleFileCommand::run(const QString& chosenFile)
{
    const RunSettings& settings = run_.settings();
    RunHost& host = run_.host();

    QString chosen = chosenFile;
    if (chosen.isEmpty()) {
        // The file dialog opens in the input folder.
        if (!settings.inputFolder.isEmpty())
            QDir::setCurrent(settings.inputFolder);
        chosen = host.prompts().openFileInFolder(
            kSingleFileDialogTitle, kSingleFileDialogFilter, settings.inputFolder);
        if (chosen.isEmpty())
            return {};
    }

    ConvertSingleFileRequest request;
    request.filepath = NormalizePathCase(chosen);
    request.minQuality = kMinQuality;
    request.maxQuality = kMaxQuality;
    const ConvertSingleFileChoice choice = host.prompts().askConvertSingleFile(request);
    if (!choice.proceed)
        return {};
    return convert(request.filepath, choice);
}

SingleFileOutcome SingleFileCommand::convert(const QString& filePath, const ConvertSingleFileChoice& choice)
{
    RunSettings& settings = run_.settings();
    RunProgress& progress = run_.progress();
    RunHost& host = run_.host();

    progress.viewInBrowser = choice.viewInBrowser;
    progress.viewerStarted = false;
    progress.viewerHasImages = false;
    progress.inputImageShown = false;
    progress.stopRequested = false;

    // The file keeps its real name for opening it; the report and the output names
    // are lower-cased by ProcessFile.
    const int separator = LastSeparator(filePath);
    const QString fileName = filePath.mid(separator + 1);
    settings.inputFormat = FormatOfName(GetExtension(filePath));
    settings.inputFolder = GetFolder(filePath);
    settings.outputFolder = settings.inputFolder;
    if (choice.jpg)
        settings.sweep = {choice.qualityFrom, choice.qualityTo, choice.qualityStep};
    host.clearReport();

    SingleFileOutcome outcome;
    outcome.ran = true;
    const QualitySweep sweep = SweepOfRange(settings.sweep.from, settings.sweep.to, settings.sweep.step);
    outcome.planned = int(choice.bmp) + int(choice.png) + (choice.jpg ? int(sweep.qualities.size()) : 0);

    {
        ActivityScope activity(host, RunActivity::SingleFile);
        progress.singleFileWarnOnOverwrite = choice.warnOnOverwrite;
        host.runSettingsChanged(settings);

        std::vector<PlannedOutput> plan;
        if (choice.bmp)
            plan.push_back({ImageFormat::Bmp, settings.quality, QString()});
        if (choice.png)
            plan.push_back({ImageFormat::Png, settings.quality, QString()});
        if (choice.jpg)
            for (const int quality : sweep.qualities)
                plan.push_back(
                    {ImageFormat::Jpg, quality, sweep.withSuffix ? QString::number(quality) : QString()});
        convertOutputs(fileName, plan, outcome);
        if (choice.jpg && !outcome.stopped)
            settings.quality = sweep.qualityAfter;
    }

    if (progress.viewInBrowser && progress.viewerFileOpen)
        run_.CloseViewerPage();
    if (progress.viewerHasImages && opensViewerPage_)
        OpenDocument(host.launcher(), host.prompts(), progress.viewerFilepath);
    host.runSettingsChanged(settings);
    return outcome;
}

// The outputs are prepared (report name, overwrite question, viewer page) and finished
// (report, viewer blocks) on this thread in their order, and encoded by a pool of jobs_
// threads from the input decoded once, so that the report, the questions and the page
// are those of a run converting one output after the other:
// - A result of -1 (a failed read) from a BMP or PNG output skips the later formats, so
//   a later format's first output is prepared only once the input has been read without
//   error, or once the earlier outputs are finished.
// - An output that meets the path of an output in hand waits for it to be finished, so
//   it finds the disk as one after the other would (a name chosen in the "File exists"
//   question may be another output's).
// - Stop ends the run after the outputs in hand.
void SingleFileCommand::convertOutputs(
    const QString& fileName, const std::vector<PlannedOutput>& plan, SingleFileOutcome& outcome)
{
    RunSettings& settings = run_.settings();
    RunProgress& progress = run_.progress();
    RunHost& host = run_.host();

    struct InHand {
        FileJob job;
        ImageFormat format;
        std::atomic<bool> converted {false};
    };
    // Enough being encoded that no worker waits for this thread; one at a time without
    // other workers. Outputs already encoded and waiting for an earlier one to be
    // finished do not count: a slow output at the front (a JPG at 90, whose chroma is
    // whole) must not leave the other workers idle.
    const size_t window = jobs_ == 1 ? 1 : static_cast<size_t>(jobs_) * 2;
    std::deque<std::unique_ptr<InHand>> inHand;
    QSet<QByteArray> pathsInHand; // output paths of the outputs in hand being converted
    const FileName name(PathBytes(fileName));
    const QByteArray outputFolder = PathBytes(settings.outputFolder);

    BlockingWaiter sleeper;
    WorkWaiter& waiter = host.workWaiter() ? *host.workWaiter() : sleeper;
    // One output gains nothing from holding the decoded input: it streams as ever.
    std::unique_ptr<DecodedInput> input;
    if (plan.size() > 1)
        input = std::make_unique<DecodedInput>(PathBytes(settings.inputFolder) + name.bytes,
            run_.engineCallObserver(), [&waiter] { waiter.wake(); });
    // Declared after the outputs in hand and the input: it goes first, so no worker
    // outlives what it works on.
    ConversionPool pool(jobs_, [&waiter] { waiter.wake(); });

    size_t next = 0;
    bool handOut = true;
    const auto noteStop = [&] {
        if (progress.stopRequested)
            handOut = false;
    };
    // Whether the output to prepare may go ahead of those in hand.
    const auto mayGoAhead = [&](const PlannedOutput& output) {
        if (inHand.empty())
            return true;
        const QByteArray outputPath =
            outputFolder + OutputNameFor(name.bytes, FormatName(output.format), output.qualitySuffix);
        if (pathsInHand.contains(outputPath))
            return false;
        for (const auto& hand : inHand)
            if (hand->format != output.format
                && (!hand->job.needsConversion || !input->decodedWithoutError()))
                return false;
        return true;
    };
    const auto submit = [&](InHand& hand) {
        pathsInHand.insert(hand.job.outputPath);
        pool.submit([&converter = run_, in = input.get(), h = &hand] {
            if (in)
                converter.convertFile(h->job, *in);
            else
                converter.convertFile(h->job);
            h->converted.store(true, std::memory_order_release);
        });
    };
    const auto encoding = [&] {
        return static_cast<size_t>(std::count_if(inHand.begin(), inHand.end(), [](const auto& hand) {
            return hand->job.needsConversion && !hand->converted.load(std::memory_order_acquire);
        }));
    };
    // Finishes the first output in hand once it is converted; false while it is not yet.
    const auto finishFront = [&] {
        InHand& front = *inHand.front();
        if (front.job.needsConversion && !front.converted.load(std::memory_order_acquire)) {
            waiter.wait(); // a worker ended an output (or the window had events)
            run_.yield();
            noteStop();
            return false;
        }
        int result = run_.finishFile(front.job);
        if (front.job.needsConversion)
            pathsInHand.remove(front.job.outputPath);
        if (result == kFileError)
            result = kStopRun; // not expected in a single-file run; never go on blindly
        if (result == kFileDone)
            ++outcome.done;
        // A failed read ends the run after BMP or PNG; the JPG qualities all run.
        if (result == kStopRun && front.format != ImageFormat::Jpg)
            handOut = false;
        inHand.pop_front();
        run_.yield();
        noteStop();
        return true;
    };

    for (;;) {
        while (handOut && next < plan.size() && (jobs_ == 1 ? inHand.size() : encoding()) < window
            && mayGoAhead(plan[next])) {
            const PlannedOutput& output = plan[next++];
            settings.outputFormat = output.format;
            if (output.format == ImageFormat::Jpg)
                settings.quality = output.quality;
            host.runSettingsChanged(settings);

            auto hand = std::make_unique<InHand>();
            hand->format = output.format;
            hand->job = run_.prepareFile(
                kSingleFileConversion, name, true, output.qualitySuffix, ReportTiming::Deferred);
            InHand& prepared = *hand;
            // A single output has the whole pool's cores to itself.
            if (plan.size() == 1)
                prepared.job.engineThreads = jobs_;
            inHand.push_back(std::move(hand));
            if (prepared.job.needsConversion) {
                if (pathsInHand.contains(prepared.job.outputPath)) {
                    // The question named another output's file: it is written first, and
                    // this one then replaces it, as one after the other would.
                    while (inHand.size() > 1)
                        finishFront();
                    prepared.job.replaceRule = FileExistsAt(prepared.job.outputPath) ? ReplaceRule::MayReplace
                                                                                     : ReplaceRule::NoReplace;
                }
                submit(prepared);
            }
            run_.yield();
            noteStop();
        }
        if (inHand.empty())
            break;
        finishFront();
    }
    host.hideConvertingFile();
    if (progress.stopRequested) {
        host.appendReport(QStringLiteral("Operation stopped.\r\n"));
        outcome.stopped = true;
    }
}

} // namespace ptgx
