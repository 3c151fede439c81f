// Converting one chosen file.
#include "frmMain.h"

#include "convert/conversion_run.h"
#include "single/single_file_command.h"
#include "window_run_host.h"

void frmMain::cmdConvertSingleFile_Click()
{
    checkFolderBoxesInUse(); // the file dialog opens in the input folder
    runSingleFileCommand(QString());
}

void frmMain::runSingleFileCommand(const QString& chosenFile)
{
    ptgx::SingleFileOutcome outcome;
    {
        ptgx::WindowRun run(*this, settingsFromControls());
        outcome = ptgx::SingleFileCommand(run.run()).run(chosenFile);
    }
    showViewerPage(outcome.viewerPage);
    SetFocusToNextStep();
}
