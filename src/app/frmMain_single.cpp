// Converting one chosen file.
#include "frmMain.h"

#include "convert/conversion_run.h"
#include "single/single_file_command.h"
#include "window_run_host.h"

void frmMain::cmdConvertSingleFile_Click()
{
    checkFolderBoxesInUse(); // the file dialog opens in the input folder
    {
        ptgx::WindowRun run(*this, settingsFromControls());
        ptgx::SingleFileCommand(run.run()).run();
    }
    SetFocusToNextStep();
}
