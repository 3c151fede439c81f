#pragma once
// The report window: a read-only view of a text that only grows at its end, made for
// reports of many thousand lines. The text is kept once, compactly (one UTF-16 buffer
// without the line ends and the offset where each line starts), and only the lines in
// view are laid out, when they are drawn. A general text widget keeps a layout per line
// that costs several times the text itself.
//
// The user reads it as a text box: new text brings the end into view (between appends
// the view stays where the user scrolled it, through resizes too); the mouse selects characters (drag,
// Shift+click), words (double-click) and lines (triple-click); Ctrl+A, Ctrl+C and the context menu select and
// copy; the keys scroll; screen readers get the text.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

class QTextLayout;

namespace ptgx {

class ReportView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A place in the text: before character `column` of line `line`.
    struct Position {
        int line = 0;
        int column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    explicit ReportView(QWidget* parent = nullptr);

    // Adds text at the end. CR LF, a lone CR or LF and U+2029 end a line.
    void appendText(QStringView text);
    void clear();
    bool isEmpty() const { return buffer_.isEmpty() && lineStarts_.size() == 1; }

    // There is always at least one line; text ending in a line end has an empty last line.
    int lineCount() const { return static_cast<int>(lineStarts_.size()); }
    QStringView line(int index) const;
    // The whole text, the lines joined by `lineEnd`.
    QString text(QStringView lineEnd = u"\n") const;

    QString selectedText() const; // lines joined by "\n"
    QString textBetween(Position from, Position to) const;
    bool hasSelection() const { return anchor_ != cursor_; }
    void selectAll();
    // Selects from `anchor` to `cursor` (clamped to the text).
    void setSelection(Position anchor, Position cursor);
    Position selectionStart() const { return std::min(anchor_, cursor_); }
    Position selectionEnd() const { return std::max(anchor_, cursor_); }
    // Puts the selection on the clipboard (nothing when nothing is selected).
    void copy() const;

    // The first line in view; whether the view keeps the end in view as text comes.
    int firstVisibleLine() const;
    bool followsEnd() const { return followEnd_; }
    // Where `pos` (viewport coordinates) falls in the text, and back.
    Position positionAt(const QPoint& pos) const;
    QRect characterRect(Position position) const;

    // Offsets in text("\n"), as the accessibility interface counts them.
    int offsetOf(Position position) const;
    Position positionOfOffset(int offset) const;
    int characterCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Unit { Character, Word, Line };

    struct Span {
        Position start;
        Position end;
    };

    int lineEnd(int index) const; // buffer offset after the last character of line `index`
    int lineWidth(QStringView text) const;
    // One line laid out unwrapped in the view's font.
    void layOut(QTextLayout& layout) const;
    int visibleLineCount() const;
    void updateScrollBars();
    void remeasureLines();
    Position clamped(Position position) const;
    Span spanAround(Position position, Unit unit) const;
    // The selection from the unit under the press to the unit under `position`.
    void extendSelectionTo(Position position);
    void selectionChanged();
    void copyToSelectionClipboard() const;
    void scrollTowards(const QPoint& pos);

    QString buffer_; // the characters of all lines, without line ends
    std::vector<qsizetype> lineStarts_ {0}; // where each line starts in buffer_
    int widestLine_ = 0; // pixels

    Position anchor_; // where the selection started
    Position cursor_; // where it ends
    Unit unit_ = Unit::Character;
    Span pressedSpan_; // the unit pressed on, which a drag keeps selected
    bool selecting_ = false;
    bool followEnd_ = true;

    QBasicTimer autoScroll_; // while a drag stands outside the view
    QPoint lastDragPos_;
    QElapsedTimer sinceDoubleClick_; // a third click soon after selects the line
    QPoint doubleClickPos_;
};

} // namespace ptgx
