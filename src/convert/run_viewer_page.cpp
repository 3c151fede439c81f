#include "convert/run_viewer_page.h"

#include "convert/file_report.h"
#include "convert/run_host.h"
#include "support/file_name.h"
#include "support/prompts.h"

namespace ptgx {
namespace {

const QString kViewerErrorTitle = QStringLiteral("Error creating HTML file");

} // namespace

RunViewerPage::RunViewerPage(RunProgress& progress, RunHost& host, ViewerPage::Opener opener)
    : progress_(progress), host_(host), page_(std::move(opener))
{ }

void RunViewerPage::startAt(const QByteArray& inputPath)
{
    if (!progress_.viewInBrowser || progress_.viewerStarted)
        return;
    if (open(inputPath))
        progress_.viewerStarted = true;
    else
        progress_.viewInBrowser = false;
}

bool RunViewerPage::open(const QByteArray& inputPath)
{
    const Result<> opened = page_.open(PathText(inputPath));
    progress_.viewerFilepath = page_.filePath();
    progress_.viewerFileOpen = opened.ok();
    // No free name is said too: a run asked for a page must not end as if it had one.
    if (!opened)
        host_.prompts().message(kViewerErrorTitle, opened.error().text(), MessageIcon::Exclamation);
    return progress_.viewerFileOpen;
}

void RunViewerPage::addFile(const FileJob& job)
{
    if (!progress_.viewInBrowser)
        return;
    const bool writeInput = job.request.operation == Operation::BatchConversion
        || (job.singleFileOperation() && !progress_.inputImageShown);
    const QString inputSizeText = SizeText(job.inputSize);
    if (writeInput) {
        if (const Result<> written =
                page_.writeInputBlock(job.target.inputPath, inputSizeText, job.request.fileName);
            !written) {
            drop(written.error());
            return;
        }
        if (job.singleFileOperation())
            progress_.inputImageShown = true;
    }
    if (const Result<> written =
            page_.writeOutputBlock(job.target.outputPath, SizeText(job.outputSize()), job.request.fileName);
        !written) {
        drop(written.error());
        return;
    }
    progress_.viewerHasImages = true;
}

void RunViewerPage::drop(const Error& why)
{
    // A page that could not be written whole is not shown: it goes, and the run
    // carries on without one.
    page_.discard();
    progress_.viewerFileOpen = false;
    progress_.viewerHasImages = false;
    progress_.viewInBrowser = false;
    host_.prompts().message(kViewerErrorTitle, why.text(), MessageIcon::Exclamation);
}

void RunViewerPage::close()
{
    progress_.viewerFileOpen = false;
    if (!page_.isOpen())
        return;
    if (!progress_.viewerHasImages) {
        page_.discard();
        return;
    }
    if (const Result<> closed = page_.close(); !closed) {
        // Nothing of a page that could not be finished is left, so nothing is shown.
        progress_.viewerHasImages = false;
        host_.prompts().message(kViewerErrorTitle, closed.error().text(), MessageIcon::Exclamation);
        return;
    }
    // The name is taken only now, the first free one: it may differ from the one chosen
    // when the page was started.
    progress_.viewerFilepath = page_.filePath();
    host_.appendReport(
        QStringLiteral("Viewer file: ") + ShownText(progress_.viewerFilepath) + kReportLineEnd);
}

} // namespace ptgx
