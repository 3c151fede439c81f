#pragma once
// The state of a run that the main window's controls show and the command line fills:
// the folders, the formats, the JPG quality, the overwrite and viewer flags. The run
// logic (one file, a folder walk, the single-file command, the viewer page, the state
// files) reads and changes it; a front end shows it.

#include <QString>

namespace ptgx {

struct RunState {
    // What the controls hold.
    QString inputFolder;              // txbFolderForImages(0), ends in a separator once checked
    QString outputFolder;             // txbFolderForImages(1)
    int inputFormatPosition = 0;      // cboFileFormat(0): 0 "Select", 1..4 BMP, PNG, JPG, GIF
    int outputFormatPosition = 0;     // cboFileFormat(1): 0 "Select", 1..3 BMP, PNG, JPG
    QString qualityText = "80";       // txbQuality
    bool warnOnOverwriteChecked = true;       // chkWarnOnOverwrite
    bool viewMultipleInBrowserChecked = false; // chkViewMultipleInBrowser
    bool largeWindowChecked = false;  // chkLargeWindow

    // Quality fields.
    int minQuality = 10;
    int maxQuality = 100;
    int quality = 0;
    int qualityFrom = 0;
    int qualityTo = 0;
    int qualityStep = 0;

    // Fields of the run in hand.
    QString inputFormat;              // "BMP", "PNG", "JPG", "GIF", or "*" in a listing
    QString outputFormat;
    bool warnOnOverwrite = false;     // the caller's wish for this file
    bool viewInBrowser = false;
    bool viewerStarted = false;
    bool viewerHasImages = false;
    bool inputImageShown = false;
    bool viewerFileOpen = false;
    QString viewerFilepath;
    bool stopRequested = false;
};

} // namespace ptgx
