/*
 * Gives screen readers a read-only, multi-line view of each ReportView. A factory, registered once
 * with QAccessible, wraps any ReportView it is asked about in an object that is both a widget
 * interface and a text interface. Text queries turn the flat offsets of assistive technology into
 * the view's line and column positions through positionOfOffset and back through offsetOf, then
 * ask the view for text, selection or geometry. Requests to move the selection or caret go back
 * through the view's own setSelection, so the view keeps the only selection.
 */
#include "report_view_accessible.h"

#include "report_view.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <mutex>

namespace ptgx {

namespace {

class ReportViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // Created with the EditableText role; state() then marks it read-only and not editable,
    // leaving selectable multi-line text.
    explicit ReportViewAccessible(ReportView* view) : QAccessibleWidget(view, QAccessible::EditableText) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        // The value is the whole report with lines joined by "\n", the same text the interface's
        // offsets count in.
        if (t == QAccessible::Value)
            return view()->text();
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTextInterface: offsets count one character per line end.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // There is at most one selection; an empty one (anchor equal to cursor) reports none, with
        // both offsets left at 0.
        if (selectionIndex == 0 && view()->hasSelection()) {
            *startOffset = view()->offsetOf(view()->selectionStart());
            *endOffset = view()->offsetOf(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0) {
            // The selection collapses at its end, the offset cursorPosition reports, so the caret
            // seen by the screen reader does not move.
            const ReportView::Position at = view()->selectionEnd();
            view()->setSelection(at, at);
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            view()->setSelection(view()->positionOfOffset(startOffset), view()->positionOfOffset(endOffset));
    }
    // The caret is taken as the later end of the selection, so after a backward drag it is still
    // the later offset.
    int cursorPosition() const override { return view()->offsetOf(view()->selectionEnd()); }
    void setCursorPosition(int position) override
    {
        const ReportView::Position at = view()->positionOfOffset(position);
        view()->setSelection(at, at);
    }
    QString text(int startOffset, int endOffset) const override
    {
        return view()->textBetween(
            view()->positionOfOffset(startOffset), view()->positionOfOffset(endOffset));
    }
    int characterCount() const override { return view()->characterCount(); }
    QRect characterRect(int offset) const override
    {
        // characterRect is in viewport coordinates; only the top-left corner is mapped to the
        // screen, and the size is kept.
        const QRect local = view()->characterRect(view()->positionOfOffset(offset));
        return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return view()->offsetOf(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        const ReportView::Position at = view()->positionOfOffset(startIndex);
        QScrollBar* vertical = view()->verticalScrollBar();
        // Scrolls only when the line lies outside the range of the scroll bar's value plus its
        // page step, which this code treats as the lines in view; the end index is ignored.
        if (at.line < vertical->value() || at.line >= vertical->value() + vertical->pageStep())
            vertical->setValue(at.line);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    // Always a ReportView, because the factory creates this class only after qobject_cast
    // succeeds.
    ReportView* view() const { return static_cast<ReportView*>(widget()); }
};

QAccessibleInterface* ReportViewAccessibleFactory(const QString&, QObject* object)
{
    // Any other object gives null, so this factory describes nothing but ReportViews.
    if (auto* view = qobject_cast<ReportView*>(object))
        return new ReportViewAccessible(view);
    return nullptr;
}

} // namespace

void InstallReportViewAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(ReportViewAccessibleFactory); });
}

} // namespace ptgx
