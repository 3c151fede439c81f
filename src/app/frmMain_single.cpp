// Converting one chosen file.
#include "frmMain.h"

void frmMain::cmdConvertSingleFile_Click()
{
}
