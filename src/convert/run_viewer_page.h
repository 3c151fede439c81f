#pragma once
// The viewer page of one run: started at the run's first converted file, given every
// converted file's images, finished and named at the end, and dropped with a message when
// it cannot be written whole. Its flags are the run's (RunProgress), which front ends read.

#include "convert/file_job.h"
#include "convert/viewer_page.h"

#include <QByteArray>

namespace ptgx {

class RunHost;
struct RunProgress;

class RunViewerPage {
public:
    RunViewerPage(RunProgress& progress, RunHost& host, ViewerPage::Opener opener);

    // The run's first file is about to be converted: the page starts beside `inputPath`
    // when the run writes one and has not started it yet.
    void startAt(const QByteArray& inputPath);
    // Creates the page for a run whose first file is inputPath. False when there is none
    // for this run (no free name, or it could not be made: then a message says so).
    bool open(const QByteArray& inputPath);
    // Adds a converted file's blocks: its input (for a batch, and the first output of a
    // single file) and its output.
    void addFile(const FileJob& job);
    // Writes the tail, gives the page its name (the first free one now; viewerFilepath
    // follows) and reports it ("Viewer file: ..."); a page without images is dropped.
    void close();

private:
    void drop(const Error& why);

    RunProgress& progress_;
    RunHost& host_;
    ViewerPage page_;
};

} // namespace ptgx
