#include "enter_presses_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace ptgx {

void EnterPressesButton::installOn(QWidget* window)
{
    auto* filter = new EnterPressesButton(window);
    window->installEventFilter(filter);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildPolished) {
        // Buttons made after the window was set up are watched from their first showing.
        if (auto* button = qobject_cast<QPushButton*>(static_cast<QChildEvent*>(event)->child()))
            button->installEventFilter(this);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    // A held key presses once; modifiers other than the keypad's mean something else.
    if (key->isAutoRepeat() || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return key->isAutoRepeat();
    if (button->isEnabled() && button->isVisible())
        button->click();
    return true;
}

} // namespace ptgx
