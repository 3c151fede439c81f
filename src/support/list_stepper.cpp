/*
 * Filters a combo box's key presses and wheel events. A plain Return or Enter runs the callback
 * when one is set. Step keys, printable typed characters and wheel events are handed to the box
 * itself, with stepping_ true for just that call. Everything else passes through untouched.
 */
#include "support/list_stepper.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <array>

namespace ptgx {

ListStepper::ListStepper(QComboBox* list, std::function<void()> enter)
    : QObject(list), list_(list), enter_(std::move(enter))
{
    // Parenting to the list ties this filter's life to the list's.
    list->installEventFilter(this);
}

bool ListStepper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel))
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift stays allowed so that a shifted letter still counts as typed.
        const bool plain = (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
        if (!plain)
            return false; // Alt+Down opens the list, Ctrl+Tab and the like are not steps
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!enter_)
                return false;
            if (!key->isAutoRepeat())
                enter_();
            return true;
        }
        static const std::array steps {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
            Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right};
        // A printable character takes part in the box's own search by typed text.
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
        if (!typed && std::find(steps.begin(), steps.end(), key->key()) == steps.end())
            return false;
    }
    // The rollback restores the earlier value even when a step nests inside another.
    const QScopedValueRollback stepping(stepping_, true);
    // QWidget::event is protected, so the call goes through QObject's public virtual to reach the
    // box's own override. Returning true keeps the event from being delivered a second time.
    static_cast<QObject*>(list_)->event(event);
    return true;
}

} // namespace ptgx
