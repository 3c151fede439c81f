#pragma once
// The single-file command: the user picks one image file, chooses its output formats
// and JPG qualities in the convert-single-file dialog, and the file is converted into
// each of them, next to itself. The run's folders become the file's folder, which the
// main window then shows as input and output folder.

#include "convert/run_settings.h"
#include "support/prompts.h"

#include <QString>
#include <optional>
#include <vector>

namespace ptgx {

class ConversionRun;
class PlannedOutputs;

inline const QString kSingleFileDialogTitle = QStringLiteral("Specify file to be converted");
// The file dialog's one filter: every readable format, by name in alphabetical order,
// with all of its extensions: "AVIF, BMP, GIF, ... and WEBP|*.avif;*.bmp;...".
QString SingleFileDialogFilter();

// How a single-file command ended.
struct SingleFileOutcome {
    bool ran = false; // false: a dialog was cancelled, nothing changed
    int planned = 0; // conversions the choice asked for
    int done = 0; // of those, converted (ProcessFile gave 1)
    bool stopped = false; // Stop ended the run before its end
    // A sweep of JPG qualities not stopped: one step beyond its last quality, the quality
    // the window keeps for the next conversion.
    std::optional<int> qualityAfter;
    QString viewerPage; // the finished page to show, or "" when there is none

    bool allDone() const { return ran && done == planned; }
};

class SingleFileCommand {
public:
    explicit SingleFileCommand(ConversionRun& run);

    // The whole command behind "Convert single file": the file dialog, the
    // convert-single-file dialog, then the conversions. A file given from outside (a
    // start argument, a drop) stands for the file dialog's choice. The caller shows the
    // viewer page the outcome names (the window opens it in the browser).
    SingleFileOutcome run(const QString& chosenFile = QString());

    // The conversions for a chosen file and a confirmed choice (the command line
    // enters here). `filePath` is absolute and names an existing file.
    SingleFileOutcome convert(const QString& filePath, const ConvertSingleFileChoice& choice);

    // Outputs encoded at once (at least 1); by default one per core. With 1 the outputs
    // are converted one after the other, as the report shows them.
    void setJobs(int jobs) { jobs_ = jobs < 1 ? 1 : jobs; }

    // One output of the run: its format and, for JPG, its quality and name suffix.
    struct PlannedOutput {
        ImageFormat format;
        int quality;
        QString qualitySuffix;
    };

private:
    // True when Stop ended the run.
    bool convertOutputs(PlannedOutputs& outputs, size_t count, const QByteArray& inputPath);

    ConversionRun& run_;
    int jobs_;
};

} // namespace ptgx
