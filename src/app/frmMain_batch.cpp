// The batch run: "Convert files" and "Stop".
#include "frmMain.h"

#include "batch/batch_input.h"
#include "batch/process_files.h"
#include "convert/conversion_run.h"
#include "support/launcher.h"
#include "window_run_host.h"

#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <algorithm>

void frmMain::cmdConvertFiles_Click()
{
    // A folder typed and not left (Alt+C from the box) is completed first; a folder
    // that is not there was just said so, and the run does not start.
    if (!checkFolderBoxesInUse())
        return;
    ptgx::RunSettings settings = settingsFromControls();
    QString qualityText = txbQuality->text();
    const std::optional<ptgx::InputProblem> problem = ptgx::CheckBatchInput(settings, qualityText);
    txbQuality->setText(qualityText); // the typed quality, cleaned
    if (problem) {
        ptgx::Show(prompts_, problem->box);
        if (problem->focusFolderButton >= 0 && cmdFolderForImages[problem->focusFolderButton]->isEnabled())
            cmdFolderForImages[problem->focusFolderButton]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The window converts on every core, as `pantoglyph-cli batch` does by default.
    ptgx::WalkOptions options;
    options.jobs = std::max(1, QThread::idealThreadCount());
    ptgx::BatchOutcome outcome;
    {
        ptgx::WindowRun run(*this, settings);
        outcome = ptgx::RunBatch(run.run(), options);
    }
    showViewerPage(outcome.viewerPage);
    SetFocusToNextStep();
}

void frmMain::showViewerPage(const QString& page)
{
    if (!page.isEmpty())
        ptgx::OpenDocument(runHost_->launcher(), runHost_->prompts(), page);
}

void frmMain::cmdStop_Click()
{
    stopRunInHand();
}
