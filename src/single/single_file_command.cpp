#include "single/single_file_command.h"

#include "convert/conversion_run.h"
#include "convert/decoded_input.h"
#include "convert/ordered_conversions.h"
#include "convert/run_host.h"
#include "single/quality_range.h"
#include "support/file_name.h"
#include "support/paths.h"

#include <QDir>
#include <unistd.h>
#include <algorithm>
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

QString SingleFileDialogFilter()
{
    std::vector<ImageFormat> formats;
    for (const FormatTraits& traits : AllFormats())
        if (traits.readable)
            formats.push_back(traits.format);
    std::sort(formats.begin(), formats.end(),
        [](ImageFormat a, ImageFormat b) { return FormatName(a) < FormatName(b); });
    QStringList names, patterns;
    for (const ImageFormat format : formats) {
        names << FormatName(format);
        patterns << FileDialogPatterns(format);
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last + u'|' + patterns.join(u';');
}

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
            if (::chdir(PathBytes(settings.inputFolder).constData()) != 0) {
                // The dialog opens in the folder it is given anyway.
            }
        chosen = host.prompts().openFileInFolder(
            kSingleFileDialogTitle, SingleFileDialogFilter(), settings.inputFolder);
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

// The outputs of one file for the ordered scheduler, each from its explicit request,
// encoded from the input decoded once:
// - A result of -1 (a failed read) from a BMP or PNG output skips the later formats, so
//   a later format's first output is prepared only once the input has been read without
//   error, or once the earlier outputs are finished.
// - An output that meets the path of an output in hand, and one about whose existing
//   file the user will be asked, waits for the outputs in hand to be finished: it finds
//   the disk, and the question the report, as one output after the other would.
class PlannedOutputs : public OrderedSource {
public:
    PlannedOutputs(ConversionRun& run, FileName name,
        const std::vector<SingleFileCommand::PlannedOutput>& plan, SingleFileOutcome& outcome)
        : run_(run),
          name_(std::move(name)),
          plan_(plan),
          outcome_(outcome),
          inputPath_(PathBytes(run.settings().inputFolder) + name_.bytes),
          outputFolder_(PathBytes(run.settings().outputFolder)),
          shown_(run.settings())
    { }

    void setInput(DecodedInput* input) { input_ = input; }
    void setEngineThreadsForOne(int threads) { engineThreadsForOne_ = threads; }
    // The settings as the front end shows them: the output format of the output last
    // prepared.
    const RunSettings& shown() const { return shown_; }

    NextFile next(const FilesInHand& hand) override
    {
        if (next_ >= plan_.size())
            return NextFile::None;
        if (hand.empty())
            return NextFile::Now;
        const SingleFileCommand::PlannedOutput& output = plan_[next_];
        const QByteArray outputPath =
            outputFolder_ + OutputNameFor(name_.bytes, output.format, output.qualitySuffix);
        if (hand.holdsPath(outputPath))
            return NextFile::AfterEarlier;
        const bool inputRead = input_ && input_->decodedWithoutError();
        if (hand.any([&](const FileJob& job) {
                return job.request.outputFormat != output.format && (!job.callsEngine() || !inputRead);
            }))
            return NextFile::AfterEarlier;
        if (run_.warnsBeforeReplacing(Operation::SingleFileConversion, inputPath_, outputPath)
            && FileExistsAt(outputPath))
            return NextFile::AfterEarlier;
        return NextFile::Now;
    }

    FileJob prepare(bool reportHeld) override
    {
        const SingleFileCommand::PlannedOutput& output = plan_[next_++];
        shown_.outputFormat = output.format;
        run_.host().runSettingsChanged(shown_);
        FileRequest request;
        request.operation = Operation::SingleFileConversion;
        request.fileName = name_.bytes;
        request.outputFormat = output.format;
        request.quality = output.quality;
        request.qualitySuffix = output.qualitySuffix;
        // A single output has every worker's core to itself.
        if (plan_.size() == 1)
            request.engineThreads = engineThreadsForOne_;
        return run_.prepareFile(request, reportHeld);
    }

    void convert(FileJob& job) override
    {
        if (input_)
            run_.convertFile(job, *input_);
        else
            run_.convertFile(job);
    }

    AfterFinish finish(FileJob& job) override
    {
        FileResult result = run_.finishFile(job);
        if (result == FileResult::Error)
            result = FileResult::StopRun; // not expected in a single-file run; never go on blindly
        if (result == FileResult::Done)
            ++outcome_.done;
        // A failed read ends the run after BMP or PNG (or TIFF); a sweep of qualities
        // runs to its end.
        if (result == FileResult::StopRun
            && !(job.request.outputFormat && TraitsOf(*job.request.outputFormat).takesQuality))
            return AfterFinish::NoMoreFiles;
        return AfterFinish::Continue;
    }

private:
    ConversionRun& run_;
    const FileName name_;
    const std::vector<SingleFileCommand::PlannedOutput>& plan_;
    SingleFileOutcome& outcome_;
    const QByteArray inputPath_;
    const QByteArray outputFolder_;
    RunSettings shown_;
    DecodedInput* input_ = nullptr;
    int engineThreadsForOne_ = 1;
    size_t next_ = 0;
};

SingleFileOutcome SingleFileCommand::convert(const QString& filePath, const ConvertSingleFileChoice& choice)
{
    RunSettings& settings = run_.settings();
    RunProgress& progress = run_.progress();
    RunHost& host = run_.host();

    progress.viewInBrowser = choice.viewInBrowser;
    progress.viewerStarted = false;
    progress.viewerHasImages = false;
    progress.inputImageShown = false;
    progress.stop.reset();

    // The file keeps its real name for opening it; the report and the output names
    // are lower-cased by ProcessFile.
    const int separator = LastSeparator(filePath);
    const QString fileName = filePath.mid(separator + 1);
    settings.inputFormat = FormatOfExtension(GetExtension(filePath).toUtf8());
    settings.inputFolder = GetFolder(filePath);
    settings.outputFolder = settings.inputFolder;
    host.clearReport();

    SingleFileOutcome outcome;
    outcome.ran = true;
    const QualitySweep sweep = SweepOfRange(choice.qualityFrom, choice.qualityTo, choice.qualityStep);
    std::vector<PlannedOutput> plan;
    // In the order of the format table: BMP, PNG, JPG, then WEBP, AVIF, TIFF. Every
    // format that takes a quality gets the whole sweep.
    for (const FormatTraits& traits : AllFormats()) {
        if (!traits.writable || !Wants(choice, traits.format))
            continue;
        if (!traits.takesQuality) {
            plan.push_back({traits.format, settings.quality, QString()});
            continue;
        }
        for (const int quality : sweep.qualities)
            plan.push_back({traits.format, quality, sweep.withSuffix ? QString::number(quality) : QString()});
    }
    outcome.planned = static_cast<int>(plan.size());

    RunSettings shown = settings;
    {
        ActivityScope activity(host, RunActivity::SingleFile);
        progress.singleFileWarnOnOverwrite = choice.warnOnOverwrite;
        host.runSettingsChanged(settings);
        PlannedOutputs outputs(run_, FileName(PathBytes(fileName)), plan, outcome);
        outcome.stopped = convertOutputs(outputs, plan.size(), PathBytes(filePath));
        shown = outputs.shown();
        if (WantsQuality(choice) && !outcome.stopped)
            outcome.qualityAfter = sweep.qualityAfter;
    }

    if (progress.viewInBrowser && progress.viewerFileOpen)
        run_.CloseViewerPage();
    if (progress.viewerHasImages)
        outcome.viewerPage = progress.viewerFilepath;
    host.runSettingsChanged(shown);
    return outcome;
}

bool SingleFileCommand::convertOutputs(PlannedOutputs& outputs, size_t count, const QByteArray& inputPath)
{
    // Enough being encoded that no worker waits for this thread; one at a time without
    // other workers. Outputs already encoded and waiting for an earlier one to be
    // finished do not count: a slow output at the front (a JPG at 90, whose chroma is
    // whole) must not leave the other workers idle.
    LookAhead lookAhead;
    lookAhead.files = jobs_ == 1 ? 1 : static_cast<size_t>(jobs_) * 2;
    lookAhead.countConverted = jobs_ == 1;
    OrderedConversions conversions(run_, jobs_, lookAhead);
    // One output gains nothing from holding the decoded input: it streams as ever. The
    // scheduler's run joins its workers before it returns, so none outlives the input.
    std::unique_ptr<DecodedInput> input;
    if (count > 1)
        input = std::make_unique<DecodedInput>(
            inputPath, run_.engineCallObserver(), [&conversions] { conversions.wake(); });
    outputs.setInput(input.get());
    outputs.setEngineThreadsForOne(jobs_);
    const bool stopped = conversions.run(outputs) == OrderedEnding::Stopped;
    outputs.setInput(nullptr);
    if (stopped)
        run_.host().appendReport(QStringLiteral("Operation stopped.\r\n"));
    return stopped;
}

} // namespace ptgx
