#pragma once
// Return and keypad Enter press the push button that has the focus, as Space does.
// Qt does this only for buttons of a dialog; the main window and the help window are
// plain windows whose focus rule leaves the next step on a button, ready to press.

#include <QObject>

class QWidget;

namespace ptgx {

class EnterPressesButton : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches every push button inside window, now and later added ones alike.
    static void installOn(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ptgx
