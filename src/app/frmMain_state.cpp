// Saving and restoring the batch settings in state files.
#include "frmMain.h"

void frmMain::cmdSaveState_Click(int /*index*/)
{
}
