#include "single/single_file_command.h"

#include "convert/conversion_run.h"
#include "convert/run_host.h"
#include "single/quality_range.h"
#include "support/file_formats.h"
#include "support/launcher.h"
#include "support/paths.h"

#include <QDir>

namespace ptgx {

namespace {

int FormatPosition(const QString& format, int count)
{
    return FindInList(FormatNames(), count, format) + 1;
}

// Puts the run state back to "no run" however the conversions end.
class ActivityScope {
public:
    ActivityScope(RunHost& host, RunActivity activity) : host_(host)
    {
        host_.runActivityChanged(activity);
    }
    ~ActivityScope() { host_.runActivityChanged(RunActivity::Idle); }
    ActivityScope(const ActivityScope&) = delete;
    ActivityScope& operator=(const ActivityScope&) = delete;

private:
    RunHost& host_;
};

} // namespace

SingleFileCommand::SingleFileCommand(ConversionRun& run) : run_(run) {}

SingleFileOutcome SingleFileCommand::run(const QString& chosenFile)
{
    RunState& state = run_.state();
    RunHost& host = run_.host();

    state.viewInBrowser = false;
    state.viewerStarted = false;
    state.viewerHasImages = false;
    state.inputImageShown = false;

    QString chosen = chosenFile;
    if (chosen.isEmpty()) {
        // The file dialog opens in the input folder.
        if (!state.inputFolder.isEmpty())
            QDir::setCurrent(state.inputFolder);
        chosen = host.prompts().openFileInFolder(kSingleFileDialogTitle, kSingleFileDialogFilter,
                                                 state.inputFolder);
        if (chosen.isEmpty())
            return {};
    }

    ConvertSingleFileRequest request;
    request.filepath = NormalizePathCase(chosen);
    request.minQuality = state.minQuality;
    request.maxQuality = state.maxQuality;
    const ConvertSingleFileChoice choice = host.prompts().askConvertSingleFile(request);
    if (!choice.proceed)
        return {};
    return convert(request.filepath, choice);
}

SingleFileOutcome SingleFileCommand::convert(const QString& filePath, const ConvertSingleFileChoice& choice)
{
    RunState& state = run_.state();
    RunHost& host = run_.host();

    state.viewInBrowser = choice.viewInBrowser;
    state.viewerStarted = false;
    state.viewerHasImages = false;
    state.inputImageShown = false;
    state.stopRequested = false;

    // The file keeps its real name for opening it; the report and the output names
    // are lower-cased by ProcessFile.
    const int separator = LastSeparator(filePath);
    const QString fileName = filePath.mid(separator + 1);
    state.inputFormat = GetExtension(filePath).toUpper();
    state.inputFormatPosition = FormatPosition(state.inputFormat, kInputFormatCount);
    state.inputFolder = GetFolder(filePath);
    state.outputFolder = state.inputFolder;
    if (choice.jpg) {
        state.qualityFrom = choice.qualityFrom;
        state.qualityTo = choice.qualityTo;
        state.qualityStep = choice.qualityStep;
    }
    host.clearReport();

    SingleFileOutcome outcome;
    outcome.ran = true;
    const QualitySweep sweep = SweepOfRange(state.qualityFrom, state.qualityTo, state.qualityStep);
    outcome.planned = int(choice.bmp) + int(choice.png) + (choice.jpg ? int(sweep.qualities.size()) : 0);

    {
        ActivityScope activity(host, RunActivity::SingleFile);
        state.warnOnOverwrite = choice.warnOnOverwrite;
        host.runStateChanged();

        int result = kFileNotDone;
        bool goOn = true;
        if (choice.bmp)
            goOn = convertOnce(fileName, QStringLiteral("BMP"), QString(), result, outcome);
        if (goOn && choice.png && result != kStopRun)
            goOn = convertOnce(fileName, QStringLiteral("PNG"), QString(), result, outcome);
        if (goOn && choice.jpg && result != kStopRun) {
            // A failed quality does not end the sweep; only Stop does.
            for (const int quality : sweep.qualities) {
                state.quality = quality;
                const QString suffix = sweep.withSuffix ? QString::number(quality) : QString();
                if (!convertOnce(fileName, QStringLiteral("JPG"), suffix, result, outcome))
                    break;
            }
            if (!outcome.stopped)
                state.quality = sweep.qualityAfter;
        }
    }

    if (state.viewInBrowser && state.viewerFileOpen)
        run_.CloseViewerPage();
    if (state.viewerHasImages && opensViewerPage_)
        OpenDocument(host.launcher(), host.prompts(), state.viewerFilepath);
    host.runStateChanged();
    return outcome;
}

bool SingleFileCommand::convertOnce(const QString& fileName, const QString& outputFormat,
                                    const QString& qualitySuffix, int& result, SingleFileOutcome& outcome)
{
    RunState& state = run_.state();
    RunHost& host = run_.host();

    state.outputFormat = outputFormat;
    state.outputFormatPosition = FormatPosition(outputFormat, kOutputFormatCount);
    host.runStateChanged();

    result = run_.ProcessFile(kSingleFileConversion, fileName, true, qualitySuffix);
    if (result == kFileDone)
        ++outcome.done;
    else if (result == kFileError)
        result = kStopRun;   // not expected in a single-file run; never go on blindly

    host.yield();
    if (state.stopRequested) {
        host.appendReport(QStringLiteral("Operation stopped.\r\n"));
        outcome.stopped = true;
        return false;
    }
    return true;
}

} // namespace ptgx
