// The batch run: "Convert files" and "Stop".
#include "frmMain.h"

void frmMain::cmdConvertFiles_Click()
{
}

void frmMain::cmdStop_Click()
{
}
