#pragma once
// What a run is asked to do (RunSettings) and how the run in hand is going (RunProgress).
//
// RunSettings is made only at the edges: from the window's controls, from the command
// line's options, from a state file; and turned back into controls or text only there.
// The run logic reads it and never writes it back into a front end's controls except
// through RunHost::runSettingsChanged. RunProgress belongs to the run (ConversionRun).

#include <QString>

#include <cstdint>
#include <optional>

namespace ptgx {

// The image formats in their fixed list order. GIF is read, never written.
enum class ImageFormat { Bmp, Png, Jpg, Gif };

// "BMP", "PNG", "JPG", "GIF".
QString FormatName(ImageFormat format);
// The name, or "*" for no format (a listing of every file).
QString FormatNameOrAll(std::optional<ImageFormat> format);
// The format whose name is `name` in any case ("jpg", "JPG"); nullopt for others.
std::optional<ImageFormat> FormatOfName(const QString& name);
// A format list's position (0 "Select", 1.. the formats in order) as a format; nullopt
// for "Select" or a position outside the list of `count` formats.
std::optional<ImageFormat> FormatAtPosition(int position, int count = 4);
// The list position of a format, 0 for none.
int PositionOfFormat(std::optional<ImageFormat> format);

// The JPG qualities a user may ask for, and the one a new window starts with.
inline constexpr int kMinQuality = 10;
inline constexpr int kMaxQuality = 100;
inline constexpr int kDefaultQuality = 80;

// A JPG quality sweep of the single-file command: from, to and a signed step.
struct QualityRange {
    int from = 0;
    int to = 0;
    int step = 0;
};

struct RunSettings {
    QString inputFolder; // ends in a separator once checked
    QString outputFolder;
    std::optional<ImageFormat> inputFormat; // none: "Select" (a listing lists every file)
    std::optional<ImageFormat> outputFormat;
    int quality = kDefaultQuality; // the JPG quality, kMinQuality..kMaxQuality once checked
    QualityRange sweep; // the single-file command's JPG qualities
    bool warnOnOverwrite = true; // ask before replacing an existing output
    bool viewInBrowser = false; // write a viewer page for a batch run
};

// The run in hand.
struct RunProgress {
    bool stopRequested = false;
    std::int64_t found = 0; // files the walk found
    // Counted as each file is finished, so a front end may show them during the run.
    std::int64_t handled = 0; // of those, listed, converted or given up
    std::int64_t done = 0; // of those, listed or converted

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
