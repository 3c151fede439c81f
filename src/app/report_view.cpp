/*
 * A read-only, scrolling view for a report that grows by appended text. The text is kept in one
 * buffer without line ends, plus a list of where each line starts, and only the lines in view are
 * laid out and painted. The selection is an anchor and a cursor as line and column positions;
 * mouse drags extend it by characters, words or lines, and it is copied to the clipboard and to
 * the selection clipboard. Offsets count one character per line end, the form in which the
 * accessibility events here are given. The vertical scroll bar counts whole lines and follows the
 * end while it sits at its maximum.
 */
#include "report_view.h"

#include "report_view_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace ptgx {

namespace {

// Space between the frame and the text, as the text widgets leave it.
constexpr int kMargin = 4;
// How often a drag held outside the view scrolls on.
constexpr int kAutoScrollMs = 50;

bool EndsLine(QChar c)
{
    // LF, CR and the Unicode paragraph separator end a line; appendText merges a CR LF pair into
    // one end.
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// A view of `text` as a QString without copying it; valid while `text` is.
QString Borrowed(QStringView text)
{
    return QString::fromRawData(text.data(), text.size());
}

} // namespace

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent)
{
    InstallReportViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // Both scroll bars are always shown, so the viewport's size does not change as lines are added
    // or widen.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Scrolling by the user decides whether new text keeps the end in view: at the maximum the
    // view follows, and above it the view stops following.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) { followEnd_ = value >= verticalScrollBar()->maximum(); });
    updateScrollBars();
}

QStringView ReportView::line(int index) const
{
    // index must lie in 0..lineCount()-1. A line runs from its start to the next line's start, or
    // to the buffer's end for the last line, and holds no line-end characters.
    const qsizetype start = lineStarts_[static_cast<size_t>(index)];
    return QStringView(buffer_).mid(start, lineEnd(index) - start);
}

int ReportView::lineEnd(int index) const
{
    const size_t next = static_cast<size_t>(index) + 1;
    return static_cast<int>(next < lineStarts_.size() ? lineStarts_[next] : buffer_.size());
}

QString ReportView::text(QStringView lineEnd) const
{
    QString text;
    // Reserves the buffer plus one line end between each pair of lines. For example, lines "ab"
    // and "c" joined with "\r\n" give 3 + 2 = 5 characters.
    text.reserve(buffer_.size() + (lineCount() - 1) * lineEnd.size());
    for (int i = 0; i < lineCount(); ++i) {
        if (i > 0)
            text += lineEnd;
        text += line(i);
    }
    return text;
}

void ReportView::appendText(QStringView text)
{
    if (text.isEmpty())
        return;
    const int insertedAt = characterCount();
    // The text's first piece lengthens the current last line, so measuring starts at that line.
    const int firstChanged = lineCount() - 1;
    qsizetype pieceStart = 0;
    // Each line end closes the current piece: its characters go to the buffer, and the next line
    // starts at the buffer's end. Example: buffer "ab" plus "c\r\nd\n" gives the lines "abc", "d"
    // and "", with starts 0, 3 and 4.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!EndsLine(text[i]))
            continue;
        buffer_ += text.mid(pieceStart, i - pieceStart);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lineStarts_.push_back(buffer_.size());
        pieceStart = i + 1;
    }
    buffer_ += text.mid(pieceStart);
    for (int i = firstChanged; i < lineCount(); ++i)
        widestLine_ = std::max(widestLine_, lineWidth(line(i)));
    // New text brings the end into view, as the caret put after it did in a text box.
    followEnd_ = true;
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        // The inserted text is announced in the offset form, with one LF per line end. In the
        // example above, insertedAt is 2 and the announced text is "c\nd\n".
        QAccessibleTextInsertEvent inserted(
            this, insertedAt, textBetween(positionOfOffset(insertedAt), positionOfOffset(characterCount())));
        QAccessible::updateAccessibility(&inserted);
    }
}

void ReportView::clear()
{
    buffer_.clear();
    // Frees the memory of a long report, and leaves one empty line starting at 0.
    buffer_.squeeze();
    lineStarts_.assign(1, 0);
    lineStarts_.shrink_to_fit();
    widestLine_ = 0;
    anchor_ = cursor_ = Position {};
    selecting_ = false;
    autoScroll_.stop();
    followEnd_ = true;
    updateScrollBars();
    viewport()->update();
}

int ReportView::lineWidth(QStringView text) const
{
    // Width in pixels in the widget's current font, without copying the line.
    return fontMetrics().horizontalAdvance(Borrowed(text));
}

void ReportView::remeasureLines()
{
    // Needed after a font change, because appendText only ever raises widestLine_.
    widestLine_ = 0;
    for (int i = 0; i < lineCount(); ++i)
        widestLine_ = std::max(widestLine_, lineWidth(line(i)));
}

int ReportView::visibleLineCount() const
{
    const int lineHeight = std::max(1, fontMetrics().height());
    // Counts the whole lines that fit between the margins, at least 1. For example, a 208 px
    // viewport less 8 px of margins, with 20 px lines, gives 10.
    return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight);
}

int ReportView::firstVisibleLine() const
{
    // The vertical scroll bar's value is the index of the top line.
    return verticalScrollBar()->value();
}

void ReportView::updateScrollBars()
{
    // Scrolled by whole lines, as the text widgets do, so the top line is never cut.
    const bool follow = followEnd_;
    // followEnd_ is read before the range changes, because a value that setRange clamps reaches
    // the valueChanged handler, which rewrites followEnd_.
    const int visible = visibleLineCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, lineCount() - visible));
    vertical->setSingleStep(1);
    vertical->setPageStep(visible);
    if (follow)
        vertical->setValue(vertical->maximum());
    // Set again here, because setValue emits no valueChanged when the value does not move.
    followEnd_ = vertical->value() >= vertical->maximum();

    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    // The range covers the widest line plus both margins, less the viewport's width.
    horizontal->setRange(0, std::max(0, widestLine_ + 2 * kMargin - width));
    horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontal->setPageStep(std::max(1, width));
}

void ReportView::layOut(QTextLayout& layout) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    QTextLine only = layout.createLine();
    if (only.isValid())
        only.setLineWidth(std::max(1, widestLine_ + fontMetrics().maxWidth()));
    layout.endLayout();
}

void ReportView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int lineHeight = std::max(1, fontMetrics().height());
    const int left = kMargin - horizontalScrollBar()->value();
    // The selection takes the active colours only while the view has focus.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.setPen(palette().color(group, QPalette::Text));
    QTextCharFormat selectedFormat;
    selectedFormat.setBackground(palette().brush(group, QPalette::Highlight));
    selectedFormat.setForeground(palette().brush(group, QPalette::HighlightedText));
    const Position from = selectionStart();
    const Position to = selectionEnd();
    const int first = firstVisibleLine();
    // One line more than fits is drawn, so a partly shown bottom line is painted; the count stops
    // at the last line.
    const int last = std::min(lineCount() - 1, first + viewport()->height() / lineHeight + 1);
    for (int i = first; i <= last; ++i) {
        // Only the lines in view are laid out, and only while they are drawn.
        QTextLayout layout(Borrowed(line(i)), font(), viewport());
        layOut(layout);
        const int top = kMargin + (i - first) * lineHeight;
        QList<QTextLayout::FormatRange> selected;
        // The selection is drawn as a format range over the selected columns of each line it
        // covers.
        if (from != to && i >= from.line && i <= to.line) {
            const int selectedFrom = i == from.line ? from.column : 0;
            const int selectedTo = i == to.line ? to.column : static_cast<int>(line(i).size());
            selected.append({selectedFrom, selectedTo - selectedFrom, selectedFormat});
            if (i < to.line) {
                // The selected line end, as a blank after the line.
                const int x = left + qRound(layout.lineAt(0).naturalTextWidth());
                painter.fillRect(
                    QRect(x, top, fontMetrics().averageCharWidth(), lineHeight), selectedFormat.background());
            }
        }
        layout.draw(&painter, QPointF(left, top), selected);
    }
}

void ReportView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReportView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        remeasureLines();
        updateScrollBars();
        viewport()->update();
    }
}

void ReportView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(); // the selection in the active colours
}

void ReportView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ReportView::scrollContentsBy(int, int)
{
    // Painting reads the scroll bar values directly, so a repaint is all a scroll needs.
    viewport()->update();
}

ReportView::Position ReportView::clamped(Position position) const
{
    // For example, {5, 99} on three lines whose last line has 4 characters gives {2, 4}.
    position.line = std::clamp(position.line, 0, lineCount() - 1);
    position.column = std::clamp(position.column, 0, static_cast<int>(line(position.line).size()));
    return position;
}

ReportView::Position ReportView::positionAt(const QPoint& pos) const
{
    const int lineHeight = std::max(1, fontMetrics().height());
    const int offsetY = pos.y() - kMargin;
    // Negative offsets go to row -1 rather than being truncated to 0, so a point above the top
    // line means the line before it, or {0, 0} at the very top.
    const int row = offsetY < 0 ? -1 : offsetY / lineHeight;
    if (firstVisibleLine() + row < 0)
        return {0, 0};
    // Points below the last line give the end of the text.
    if (firstVisibleLine() + row >= lineCount())
        return {lineCount() - 1, static_cast<int>(line(lineCount() - 1).size())};
    const int index = firstVisibleLine() + row;
    QTextLayout layout(Borrowed(line(index)), font());
    layOut(layout);
    // Turns x into a column between characters, laying the line out as painting does.
    const int x = pos.x() + horizontalScrollBar()->value() - kMargin;
    return clamped({index, layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters)});
}

QRect ReportView::characterRect(Position position) const
{
    position = clamped(position);
    QTextLayout layout(Borrowed(line(position.line)), font());
    layOut(layout);
    const QTextLine laidOut = layout.lineAt(0);
    const int left = kMargin - horizontalScrollBar()->value();
    const int x = qRound(laidOut.cursorToX(position.column));
    // Past a line's end, the rectangle is as wide as an average character. min and abs keep the
    // rectangle the right way round when the next cursor stands left of this one.
    const int next = position.column < line(position.line).size()
        ? qRound(laidOut.cursorToX(position.column + 1))
        : x + fontMetrics().averageCharWidth();
    const int lineHeight = std::max(1, fontMetrics().height());
    return QRect(left + std::min(x, next), kMargin + (position.line - firstVisibleLine()) * lineHeight,
        std::max(1, std::abs(next - x)), lineHeight);
}

int ReportView::characterCount() const
{
    // Counts one character per line end; for example, the lines "abc", "d" and "" give 4 + 2 = 6.
    return static_cast<int>(buffer_.size()) + lineCount() - 1;
}

int ReportView::offsetOf(Position position) const
{
    position = clamped(position);
    // The buffer holds no line ends, so line i gains i. For example, {2, 0} in "abc", "d", "" is 4
    // + 2 = 6.
    return static_cast<int>(lineStarts_[static_cast<size_t>(position.line)]) + position.line
        + position.column;
}

ReportView::Position ReportView::positionOfOffset(int offset) const
{
    offset = std::clamp(offset, 0, characterCount());
    // Line i starts at lineStarts_[i] + i in the text with one character per line end.
    int low = 0;
    int high = lineCount() - 1;
    while (low < high) {
        // Rounding the middle up makes low = middle always move the search on.
        const int middle = (low + high + 1) / 2;
        if (lineStarts_[static_cast<size_t>(middle)] + middle <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return clamped({low, offset - static_cast<int>(lineStarts_[static_cast<size_t>(low)]) - low});
}

QString ReportView::selectedText() const
{
    return textBetween(selectionStart(), selectionEnd());
}

QString ReportView::textBetween(Position from, Position to) const
{
    from = clamped(from);
    to = clamped(to);
    // Returns an empty string unless from comes before to.
    if (!(from < to))
        return {};
    QString text;
    text.reserve(offsetOf(to) - offsetOf(from));
    for (int i = from.line; i <= to.line; ++i) {
        const QStringView whole = line(i);
        const int a = i == from.line ? from.column : 0;
        const int b = i == to.line ? to.column : static_cast<int>(whole.size());
        text += whole.mid(a, b - a);
        if (i < to.line)
            text += u'\n';
    }
    return text;
}

void ReportView::setSelection(Position anchor, Position cursor)
{
    // The anchor is where the selection began and the cursor is its moving end; both are clamped
    // into the text.
    anchor_ = clamped(anchor);
    cursor_ = clamped(cursor);
    selectionChanged();
}

void ReportView::selectAll()
{
    setSelection({0, 0}, {lineCount() - 1, static_cast<int>(line(lineCount() - 1).size())});
}

void ReportView::selectionChanged()
{
    viewport()->update();
    if (QAccessible::isActive()) {
        // The selection and cursor are reported as offsets with one character per line end.
        QAccessibleTextSelectionEvent changed(this, offsetOf(selectionStart()), offsetOf(selectionEnd()));
        changed.setCursorPosition(offsetOf(cursor_));
        QAccessible::updateAccessibility(&changed);
    }
}

void ReportView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void ReportView::copyToSelectionClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only on platforms that have a selection clipboard, so a middle click can paste what was
    // selected.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

ReportView::Span ReportView::spanAround(Position position, Unit unit) const
{
    position = clamped(position);
    switch (unit) {
    case Unit::Character: return {position, position};
    case Unit::Line: {
        // The line with its line end, so that a copied line ends as it did.
        if (position.line + 1 < lineCount())
            return {{position.line, 0}, {position.line + 1, 0}};
        return {{position.line, 0}, {position.line, static_cast<int>(line(position.line).size())}};
    }
    case Unit::Word: {
        // At a word's start, the span runs to its end; just after a word, back to its start;
        // otherwise, from the previous boundary to the next. A missing boundary (negative) becomes
        // the line's start or end. For example, in "ab cd", columns 1 and 2 both give 0..2, and
        // column 3 gives 3..5.
        const QString shown = Borrowed(line(position.line));
        if (shown.isEmpty())
            return {position, position};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, shown);
        finder.setPosition(position.column);
        int start = position.column;
        int end = position.column;
        const bool atBoundary = finder.isAtBoundary();
        const auto reasons = finder.boundaryReasons();
        if (!atBoundary || !(reasons & QTextBoundaryFinder::StartOfItem)) {
            if (atBoundary && (reasons & QTextBoundaryFinder::EndOfItem)) {
                // Just after a word: that word.
                start = static_cast<int>(finder.toPreviousBoundary());
            } else {
                start = std::max(0, static_cast<int>(finder.toPreviousBoundary()));
                finder.setPosition(position.column);
                end = static_cast<int>(finder.toNextBoundary());
            }
        } else {
            end = static_cast<int>(finder.toNextBoundary());
        }
        if (end < 0)
            end = static_cast<int>(shown.size());
        return {{position.line, std::max(0, start)}, {position.line, end}};
    }
    }
    return {position, position};
}

void ReportView::extendSelectionTo(Position position)
{
    // Keeps the whole pressed span selected whichever way the drag goes. Before the span, the
    // anchor moves to its end and the cursor to the start of the unit under the pointer. After it,
    // the anchor is the span's start and the cursor the later of the two ends.
    const Span under = spanAround(position, unit_);
    if (under.start < pressedSpan_.start) {
        anchor_ = pressedSpan_.end;
        cursor_ = under.start;
    } else {
        anchor_ = pressedSpan_.start;
        cursor_ = std::max(under.end, pressedSpan_.end);
    }
    selectionChanged();
}

void ReportView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const Position at = positionAt(pos);
    // A press soon after a double click, and near it, is the third click, which selects the whole
    // line.
    const bool thirdClick = sinceDoubleClick_.isValid()
        && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval()
        && (pos - doubleClickPos_).manhattanLength() < QApplication::startDragDistance();
    // Invalidated, so that a fourth click starts afresh.
    sinceDoubleClick_.invalidate();
    selecting_ = true;
    lastDragPos_ = pos;
    if (thirdClick) {
        unit_ = Unit::Line;
        pressedSpan_ = spanAround(at, unit_);
        extendSelectionTo(at);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // Extends what is selected from where it began.
        unit_ = Unit::Character;
        // An empty span at the anchor, so the selection runs from the anchor to the pointed
        // character.
        pressedSpan_ = {anchor_, anchor_};
        extendSelectionTo(at);
    } else {
        unit_ = Unit::Character;
        pressedSpan_ = {at, at};
        setSelection(at, at);
    }
    event->accept();
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const Position at = positionAt(pos);
    selecting_ = true;
    unit_ = Unit::Word;
    pressedSpan_ = spanAround(at, unit_);
    extendSelectionTo(at);
    sinceDoubleClick_.start();
    doubleClickPos_ = pos;
    event->accept();
}

void ReportView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    lastDragPos_ = event->position().toPoint();
    // Inside the viewport the drag extends directly; outside it, the timer keeps scrolling and
    // extending while the pointer stays put.
    if (viewport()->rect().contains(lastDragPos_))
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start(kAutoScrollMs, this);
    extendSelectionTo(positionAt(lastDragPos_));
    event->accept();
}

void ReportView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !selecting_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    selecting_ = false;
    autoScroll_.stop();
    // A finished selection also fills the selection clipboard.
    copyToSelectionClipboard();
    event->accept();
}

void ReportView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != autoScroll_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // A timer tick that arrives after the drag has ended only stops the timer.
    if (!selecting_) {
        autoScroll_.stop();
        return;
    }
    scrollTowards(lastDragPos_);
    extendSelectionTo(positionAt(lastDragPos_));
}

void ReportView::scrollTowards(const QPoint& pos)
{
    const QRect area = viewport()->rect();
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    // Each tick moves one line vertically and one single step horizontally toward the pointer.
    if (pos.y() < area.top())
        vertical->setValue(vertical->value() - 1);
    else if (pos.y() > area.bottom())
        vertical->setValue(vertical->value() + 1);
    if (pos.x() < area.left())
        horizontal->setValue(horizontal->value() - horizontal->singleStep());
    else if (pos.x() > area.right())
        horizontal->setValue(horizontal->value() + horizontal->singleStep());
}

void ReportView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::SelectAll) {
        selectAll();
        // Selecting all also fills the selection clipboard, as a finished drag does.
        copyToSelectionClipboard();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Keys only scroll, since there is no caret. Ctrl with Home or End goes to the top or bottom;
    // Home or End alone goes to the left or right edge.
    switch (event->key()) {
    case Qt::Key_Up: vertical->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: vertical->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: vertical->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Left: horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Home:
        (control ? vertical : horizontal)->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        (control ? vertical : horizontal)->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    // Other keys are ignored, so they pass on to the parent.
    default: event->ignore(); return;
    }
    event->accept();
}

void ReportView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, [this] { copy(); });
    // The shortcut is shown in the menu, and keyPressEvent handles the key as well.
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction* selectAllAction = menu.addAction(tr("Select All"), this, [this] { selectAll(); });
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!isEmpty());
    menu.exec(event->globalPos());
}

} // namespace ptgx
