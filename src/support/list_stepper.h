#pragma once
// Keys and the wheel on a closed drop-down list step through its entries, and a step is
// not yet a choice: a handler that moves the focus on a choice asks stepping() and lets
// the user step on. A choice is a pick from the open list, or Enter on the closed list
// when the list is given what Enter does.

#include <QObject>

#include <functional>

class QComboBox;

namespace ptgx {

class ListStepper : public QObject {
public:
    // Watches `list` (and is owned by it). `enter`, when given, runs on Enter or keypad
    // Enter on the closed list, which then goes no further (to a default button).
    explicit ListStepper(QComboBox* list, std::function<void()> enter = {});

    // True while the list handles a step (its index and activated signals fire meanwhile).
    bool stepping() const { return stepping_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* list_;
    std::function<void()> enter_;
    bool stepping_ = false;
};

} // namespace ptgx
