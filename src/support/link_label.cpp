/*
 * Makes a QLabel act as a link. It emits activated on a left-button release inside the label, and
 * on Return, Enter or Space with no modifier but the keypad's. It draws an underline, a pointing
 * cursor and a box while it has the focus. The first label constructed installs a process-wide
 * accessibility factory, through which screen readers see a Link whose press action emits the same
 * signal.
 */
#include "link_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

#include <mutex>

namespace ptgx {
namespace {

// QAccessibleWidget is an action interface already: a link's one action is a press.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) { }

    QString text(QAccessible::Text t) const override
    {
        // Without an explicit accessible name, the label's own text is announced.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const LinkLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // The press action does nothing while the label is disabled.
        if (name == pressAction() && widget()->isEnabled())
            emit static_cast<LinkLabel*>(widget())->activated();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Returning null for any other object leaves it to Qt's other accessibility factories.
QAccessibleInterface* LinkLabelAccessibleFactory(const QString&, QObject* object)
{
    if (auto* label = qobject_cast<LinkLabel*>(object))
        return new LinkLabelAccessible(label);
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    static std::once_flag installed;
    // call_once installs the factory exactly once, however many labels are made and on whatever
    // thread.
    std::call_once(installed, [] { QAccessible::installFactory(LinkLabelAccessibleFactory); });
    // Plain text keeps a text with markup from being shown as rich text.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the label before release does not activate it, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit activated();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    const bool press =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // The keypad modifier is masked out so keypad Enter counts; any other modifier goes to QLabel.
    if (press && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held key is still taken but activates only on its first press.
        if (!event->isAutoRepeat())
            emit activated();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::focusInEvent(QFocusEvent* event)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    QLabel::focusInEvent(event);
}

void LinkLabel::focusOutEvent(QFocusEvent* event)
{
    setFrameStyle(QFrame::NoFrame);
    QLabel::focusOutEvent(event);
}

} // namespace ptgx
