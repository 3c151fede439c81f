#include "named_list_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include <QItemSelectionModel>

#include <algorithm>
#include <mutex>

namespace ptgx {
namespace {

// The entry shown is the list's value, its text (read-only, as a screen reader reads a
// field's text) and the selected item of its list of entries.
class NamedListAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NamedListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) { }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text: the entry shown, with no caret and no selection.
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = list()->currentText();
        startOffset = std::clamp(startOffset, 0, static_cast<int>(shown.size()));
        endOffset = endOffset < 0 ? static_cast<int>(shown.size())
                                  : std::clamp(endOffset, startOffset, static_cast<int>(shown.size()));
        return shown.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(list()->currentText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return list()->accessibleName();
        if (t == QAccessible::Value)
            return list()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list()->view()->isVisible();
        return state;
    }
    // The one child is the list of entries, as Qt's own description has it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() || name == pressAction())
            list()->showPopup();
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

// The list of entries marks the entry shown as selected, as an open list does, so that
// its selected item is the value also while it is closed.
void ShowCurrentEntryAsSelected(QComboBox* list)
{
    const auto select = [list] {
        if (QItemSelectionModel* selection = list->view()->selectionModel())
            selection->setCurrentIndex(list->model()->index(list->currentIndex(), list->modelColumn(),
                                           list->rootModelIndex()),
                QItemSelectionModel::ClearAndSelect);
    };
    select();
    QObject::connect(list, &QComboBox::currentIndexChanged, list, select);
}

QAccessibleInterface* NamedListAccessibleFactory(const QString&, QObject* object)
{
    auto* list = qobject_cast<QComboBox*>(object);
    if (list && !list->isEditable() && !list->accessibleName().isEmpty()) {
        ShowCurrentEntryAsSelected(list);
        return new NamedListAccessible(list);
    }
    return nullptr;
}

} // namespace

void InstallNamedListAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(NamedListAccessibleFactory); });
}

} // namespace ptgx
