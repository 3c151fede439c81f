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

SingleFileCommand::SingleFileCommand(ConversionRun& run) : run_(run)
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

        int result = kFileNotDone;
        bool goOn = true;
        if (choice.bmp)
            goOn = convertOnce(fileName, QStringLiteral("BMP"), QString(), result, outcome);
        if (goOn && choice.png && result != kStopRun)
            goOn = convertOnce(fileName, QStringLiteral("PNG"), QString(), result, outcome);
        if (goOn && choice.jpg && result != kStopRun) {
            // A failed quality does not end the sweep; only Stop does.
            for (const int quality : sweep.qualities) {
                settings.quality = quality;
                const QString suffix = sweep.withSuffix ? QString::number(quality) : QString();
                if (!convertOnce(fileName, QStringLiteral("JPG"), suffix, result, outcome))
                    break;
            }
            if (!outcome.stopped)
                settings.quality = sweep.qualityAfter;
        }
    }

    if (progress.viewInBrowser && progress.viewerFileOpen)
        run_.CloseViewerPage();
    if (progress.viewerHasImages && opensViewerPage_)
        OpenDocument(host.launcher(), host.prompts(), progress.viewerFilepath);
    host.runSettingsChanged(settings);
    return outcome;
}

bool SingleFileCommand::convertOnce(const QString& fileName, const QString& outputFormat,
    const QString& qualitySuffix, int& result, SingleFileOutcome& outcome)
{
    RunSettings& settings = run_.settings();
    RunHost& host = run_.host();

    settings.outputFormat = FormatOfName(outputFormat);
    host.runSettingsChanged(settings);

    result = run_.ProcessFile(kSingleFileConversion, fileName, true, qualitySuffix);
    if (result == kFileDone)
        ++outcome.done;
    else if (result == kFileError)
        result = kStopRun; // not expected in a single-file run; never go on blindly

    run_.yield();
    if (run_.progress().stopRequested) {
        host.appendReport(QStringLiteral("Operation stopped.\r\n"));
        outcome.stopped = true;
        return false;
    }
    return true;
}

} // namespace ptgx
