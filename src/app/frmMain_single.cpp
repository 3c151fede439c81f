// Converting one chosen file.
#include "frmMain.h"

#include "convert/conversion_run.h"
#include "single/single_file_command.h"
#include "window_run_host.h"

void frmMain::cmdConvertSingleFile_Click()
{
    storeControlsIntoState();
    ptgx::WindowRunHost host(*this);
    ptgx::ConversionRun run(state_, host);
    ptgx::SingleFileCommand(run).run();
    loadStateIntoControls();
    SetFocusToNextStep();
}
