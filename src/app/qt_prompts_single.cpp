/*
 * Shows the single-file conversion dialog. When the parent is a WindowView, the dialog is placed
 * by that window's anchor. The dialog is made once, with the anchor's twips scale or one taken
 * from the screen's dots per inch, and reused for every later request.
 */
#include "qt_prompts.h"

#include "window_view.h"

#include <optional>
#include "single/frmConvertSingleFile.h"

#include <QLabel>
#include <QLineEdit>

namespace ptgx {

ConvertSingleFileChoice QtPrompts::askConvertSingleFile(const ConvertSingleFileRequest& request)
{
    const auto* window = dynamic_cast<const WindowView*>(parent_.data());
    const std::optional<DialogAnchor> anchor =
        window ? std::optional<DialogAnchor>(window->dialogAnchor()) : std::nullopt;
    // Made at its first showing and kept, hidden, until the program ends.
    if (!singleFileDialog_) {
        singleFileDialog_ = new frmConvertSingleFile(
            *this, anchor ? anchor->scale : TwipsScale(ScreenDotsPerInch()), parent_.data());
    }
    // Without an anchor, the placement stays default-constructed.
    SingleFileDialogPlacement placement;
    if (anchor) {
        placement.mainWindow = anchor->geometry;
        placement.topLineTop = anchor->topLineTop;
        placement.inputFolderBox = anchor->inputFolderBox;
    }
    return singleFileDialog_->ask(request, placement);
}

} // namespace ptgx
