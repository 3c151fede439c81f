#include "qt_prompts.h"

#include "dialogs/frmTargetFileExists.h"
#include "window_view.h"

#include <QGuiApplication>
#include <QScreen>

namespace ptgx {

TargetExistsResult QtPrompts::askTargetFileExists(const TargetExistsRequest& request)
{
    QWidget* owner = parentWidget();
    // The dialog takes the main window's twips scale and stands at its bottom right;
    // without a main window, at the bottom right of the screen.
    const auto* window = dynamic_cast<const WindowView*>(owner);
    const TwipsScale scale = window ? window->dialogAnchor().scale : TwipsScale(ScreenDotsPerInch());
    QRect frame = owner ? owner->frameGeometry() : QRect();
    if (!owner) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame = screen->availableGeometry();
    }
    frmTargetFileExists dialog(*this, owner, scale);
    return dialog.ask(request, frame);
}

} // namespace ptgx
