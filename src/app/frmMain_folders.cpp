// Choosing and checking the input and output folders.
#include "frmMain.h"

void frmMain::cmdFolderForImages_Click(int /*index*/)
{
}

void frmMain::txbFolderForImages_LostFocus(int /*index*/)
{
}
