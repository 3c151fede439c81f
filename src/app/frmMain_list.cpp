// Listing the files of the input or output folder.
#include "frmMain.h"

void frmMain::cmdList_Click(int /*index*/)
{
}
