// Converting one chosen file.
#include "frmMain.h"

#include "convert/conversion_run.h"
#include "single/single_file_command.h"

void frmMain::cmdConvertSingleFile_Click()
{
    storeControlsIntoState();
    ptgx::SingleFileCommand(conversionRun()).run();
    loadStateIntoControls();
    SetFocusToNextStep();
}
