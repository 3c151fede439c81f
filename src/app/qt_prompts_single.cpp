#include "qt_prompts.h"

#include "frmMain.h"
#include "single/frmConvertSingleFile.h"

#include <QLabel>
#include <QLineEdit>

namespace ptgx {

ConvertSingleFileChoice QtPrompts::askConvertSingleFile(const ConvertSingleFileRequest& request)
{
    auto* window = qobject_cast<frmMain*>(parent_.data());
    // Made at its first showing and kept, hidden, until the program ends.
    if (!singleFileDialog_) {
        singleFileDialog_ = new frmConvertSingleFile(
            *this, window ? window->scale() : TwipsScale(ScreenDotsPerInch()), parent_.data());
    }
    SingleFileDialogPlacement placement;
    if (window) {
        placement.mainWindow = window->geometry();
        placement.topLineTop = window->lblTopLine->y();
        placement.inputFolderBox = window->txbFolderForImages[0]->geometry();
    }
    return singleFileDialog_->ask(request, placement);
}

} // namespace ptgx
