#pragma once
// What a run is asked to do (RunSettings) and how the run in hand is going (RunProgress).
//
// RunSettings is made only at the edges: from the window's controls, from the command
// line's options, from a state file; and turned back into controls or text only there.
// The run logic reads it and never writes it back into a front end's controls except
// through RunHost::runSettingsChanged. RunProgress belongs to the run (ConversionRun).

#include "convert/stop_token.h"
#include "support/image_format.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace ptgx {

// The JPG qualities a user may ask for, and the one a new window starts with.
inline constexpr int kMinQuality = 10;
inline constexpr int kMaxQuality = 100;
inline constexpr int kDefaultQuality = 80;

struct RunSettings {
    QString inputFolder; // ends in a separator once checked
    QString outputFolder;
    std::optional<ImageFormat> inputFormat; // none: "Select" (a listing lists every file)
    std::optional<ImageFormat> outputFormat;
    int quality = kDefaultQuality; // kMinQuality..kMaxQuality once checked; for formats that take one
    bool warnOnOverwrite = true; // ask before replacing an existing output
    // An output that would replace its own input file without a question is written (the
    // window, whose single-file dialog asks unless its box is unticked) or refused (the
    // command line, where nobody sees the question that was not asked).
    bool replaceInputUnasked = true;
    // Existing outputs are kept without a question (the command line's --overwrite skip):
    // one that appears while its file is converted (another process made it) is kept too,
    // reported as not overwritten rather than as a failed write.
    bool keepTargetsThatAppear = false;
    bool viewInBrowser = false; // write a viewer page for a batch run
};

// The run in hand.
struct RunProgress {
    StopToken stop;
    std::int64_t found = 0; // files the walk found
    // Counted as each file is finished, so a front end may show them during the run.
    std::int64_t handled = 0; // of those, listed, converted or given up
    std::int64_t done = 0; // of those, listed or converted
    std::int64_t kept = 0; // of those, not converted because their output was already there

    // The single-file dialog's "Warn on overwrite" for the run in hand.
    bool singleFileWarnOnOverwrite = true;

    // The viewer page.
    bool viewInBrowser = false; // the run still writes a page
    bool viewerStarted = false;
    bool viewerHasImages = false;
    bool inputImageShown = false;
    bool viewerFileOpen = false;
    QString viewerFilepath;
};

} // namespace ptgx
