// The report window's own view: the text it keeps, what the mouse and keys select,
// copy and scroll, following the end, and what screen readers read.
#include "app/report_view.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ptgx::ReportView;
using Position = ReportView::Position;

class ReportViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept small, so that fifty appended lines overflow it and the scroll bars get a range,
        // which the scrolling tests assert before relying on it.
        view.resize(320, 140);
        view.show();
        // characterRect, positionAt and the mouse events below need the view laid out on screen,
        // so each test starts only once it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A point in the viewport just right of the boundary before `at`.
    QPoint pointAt(Position at) const
    {
        // One pixel in from the character's left edge, at mid-height, so that positionAt maps the
        // point back to `at` and not to the position before it.
        const QRect character = view.characterRect(at);
        return QPoint(character.left() + 1, character.center().y());
    }

    // Adds lines numbered from `from` to `to - 1`, each with its own CR LF, so appendLines(0, 50)
    // adds fifty report-like lines.
    void appendLines(int from, int to)
    {
        for (int i = from; i < to; ++i)
            view.appendText(QStringLiteral("line %1 -> out%1.png [OK]\r\n").arg(i));
    }

    ReportView view;
};

TEST_F(ReportViewTest, KeepsTheLinesOfWhatIsAppended)
{
    // Each case feeds its appends in order, then compares the text read back with CR LF between
    // lines and the line count.
    struct Case {
        const char* what;
        std::vector<QString> appends;
        QString text; // with CR LF line ends
        int lines;
    };
    // The line after the last break counts even when empty: two breaks give three lines, and
    // nothing at all still gives one line.
    const Case cases[] = {
        {"nothing", {}, "", 1},
        {"an empty append", {""}, "", 1},
        {"CR LF lines", {"a.bmp -> a.png [OK]\r\n", "b\r\n"}, "a.bmp -> a.png [OK]\r\nb\r\n", 3},
        {"a line in pieces", {"a", "b\r\n", "c"}, "ab\r\nc", 2},
        {"lone CR, lone LF and U+2029 each end a line", {"x\ry\nz\u2029w"}, "x\r\ny\r\nz\r\nw", 4},
        {"blank lines", {"\r\n\r\n"}, "\r\n\r\n", 3},
        {"other characters stay", {"tab\there \u2028 \u00e9\U0001F600"}, "tab\there \u2028 \u00e9\U0001F600",
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.clear();
        for (const QString& text : c.appends)
            view.appendText(text);
        EXPECT_EQ(view.text(u"\r\n"), c.text);
        EXPECT_EQ(view.lineCount(), c.lines);
        EXPECT_EQ(view.isEmpty(), c.text.isEmpty());
        // characterCount must agree with the length of text() read with its default line end.
        EXPECT_EQ(view.characterCount(), view.text().size());
    }
}

TEST_F(ReportViewTest, DraggingSelectsCharactersAcrossLines)
{
    view.appendText(u"first line\r\nsecond line\r\nthird\r\n");
    // Positions are {line, column}: from column 6 of "first line" to column 3 of "second line"
    // gives "line", a break, then "sec"; selected text ends lines with LF only.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, pointAt({0, 6}));
    QTest::mouseMove(view.viewport(), pointAt({1, 3}));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointAt({1, 3}));
    EXPECT_EQ(view.selectedText(), "line\nsec");

    // Dragging backwards selects the same way.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, pointAt({2, 2}));
    // From {2, 2} back to {1, 7}: the rest of "second line" from column 7 is "line", then "th" of
    // "third".
    QTest::mouseMove(view.viewport(), pointAt({1, 7}));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointAt({1, 7}));
    EXPECT_EQ(view.selectedText(), "line\nth");

    // Shift+click extends from where the selection began.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt({2, 5}));
    EXPECT_EQ(view.selectedText(), "ird");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt({0, 0}));
    EXPECT_EQ(view.selectedText(), "first line\nsecond line\nth");

    // A plain click selects nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointAt({1, 2}));
    EXPECT_FALSE(view.hasSelection());
}

TEST_F(ReportViewTest, TheMouseNeverLandsInsideACharacter)
{
    // A surrogate pair (columns 1-2) and a combining accent (columns 4-5).
    view.appendText(u"a\U0001F600be\u0301z");
    // In UTF-16 the emoji takes columns 1 and 2 and the accent follows "e" at column 5; the sweep
    // covers every pixel up to just past the end (column 7), and positions 2 or 5 would split a
    // character.
    const int y = view.characterRect({0, 0}).center().y();
    for (int x = 0; x < view.characterRect({0, 7}).right() + 5; ++x) {
        const int column = view.positionAt({x, y}).column;
        EXPECT_NE(column, 2) << x;
        EXPECT_NE(column, 5) << x;
    }
}

TEST_F(ReportViewTest, DoubleClickSelectsAWordAndATripleClickTheLine)
{
    view.appendText(u"photo.bmp -> photo.png [OK]\r\nNumber of BMP files converted: 1\r\n");
    // "photo.bmp -> " is 13 characters, so column 15 lies inside the second "photo"; the word
    // stops at the dot. The click that follows at the same spot is the third and takes the whole
    // line with its break.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pointAt({0, 13 + 2}));
    EXPECT_EQ(view.selectedText(), "photo");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pointAt({0, 13 + 2}));
    EXPECT_EQ(view.selectedText(), "photo.bmp -> photo.png [OK]\n") << "one line, not more";

    // Dragging after a double-click takes whole words.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pointAt({1, 2}));
    EXPECT_EQ(view.selectedText(), "Number");
    // "Number of " is 10 characters, so column 11 lies inside "BMP", and the drag extends to that
    // word's end.
    QTest::mouseMove(view.viewport(), pointAt({1, 11}));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointAt({1, 11}));
    EXPECT_EQ(view.selectedText(), "Number of BMP");

    // Dragging after a triple-click takes whole lines.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, pointAt({0, 3}));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, pointAt({0, 3}));
    QTest::mouseMove(view.viewport(), pointAt({1, 4}));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, pointAt({1, 4}));
    EXPECT_EQ(view.selectedText(), "photo.bmp -> photo.png [OK]\nNumber of BMP files converted: 1\n");
}

TEST_F(ReportViewTest, SelectAllAndCopyPutTheTextOnTheClipboard)
{
    view.appendText(u"a.bmp -> a.png [OK]\r\nb.bmp -> b.png [OK]\r\n");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known earlier value shows whether Ctrl+C wrote anything.
    clipboard->setText("earlier");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "earlier") << "nothing selected, nothing copied";

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "a.bmp -> a.png [OK]\nb.bmp -> b.png [OK]\n");

    view.setSelection({1, 0}, {1, 5});
    // Ctrl+Insert copies just as Ctrl+C does; setSelection takes a start and an end position.
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "b.bmp");
}

TEST_F(ReportViewTest, NewTextBringsTheEndIntoView)
{
    QScrollBar* bar = view.verticalScrollBar();
    appendLines(0, 50);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view.followsEnd());

    // Scrolled up, the view stays where the user put it until more text comes.
    QTest::keyClick(&view, Qt::Key_PageUp);
    ASSERT_LT(bar->value(), bar->maximum());
    EXPECT_FALSE(view.followsEnd());
    view.resize(view.width(), view.height() + 40);
    EXPECT_LT(bar->value(), bar->maximum());

    // New text brings the end back into view even though the view was not following it.
    appendLines(50, 100);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The vertical bar counts in lines, so at its maximum the last page ends on the last line.
    EXPECT_EQ(view.firstVisibleLine() + bar->pageStep(), view.lineCount());
}

TEST_F(ReportViewTest, KeysScrollTheView)
{
    appendLines(0, 100);
    // One line of 300 characters gives the horizontal bar a range.
    view.appendText(QString(300, u'w'));
    QScrollBar* vertical = view.verticalScrollBar();
    QScrollBar* horizontal = view.horizontalScrollBar();
    ASSERT_GT(horizontal->maximum(), 0);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int vertical; // expected value; -1 for the maximum
        int horizontal;
    };
    // The cases run in turn, each from where the previous left the bars: Up and Down return to 40,
    // PageDown and PageUp move one page and back, Right and Left one horizontal step, End and Home
    // the horizontal ends, and Ctrl+End and Ctrl+Home the vertical ends.
    vertical->setValue(40);
    const int page = vertical->pageStep();
    const int step = horizontal->singleStep();
    const Case cases[] = {
        {Qt::Key_Up, {}, 39, 0},
        {Qt::Key_Down, {}, 40, 0},
        {Qt::Key_PageDown, {}, 40 + page, 0},
        {Qt::Key_PageUp, {}, 40, 0},
        {Qt::Key_Right, {}, 40, step},
        {Qt::Key_Left, {}, 40, 0},
        {Qt::Key_End, {}, 40, -1},
        {Qt::Key_Home, {}, 40, 0},
        {Qt::Key_End, Qt::ControlModifier, -1, 0},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
    };
    for (const Case& c : cases) {
        QTest::keyClick(&view, c.key, c.modifiers);
        EXPECT_EQ(vertical->value(), c.vertical < 0 ? vertical->maximum() : c.vertical) << c.key;
        EXPECT_EQ(horizontal->value(), c.horizontal < 0 ? horizontal->maximum() : c.horizontal) << c.key;
    }
}

TEST_F(ReportViewTest, ScreenReadersReadTheTextAndTheSelection)
{
    view.appendText(u"a.bmp -> a.png [OK]\r\nsecond\r\n");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().readOnly);
    EXPECT_TRUE(accessible->state().multiLine);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    // Screen readers see one LF per line end: 19 characters and LF make 20, "second" brings 26,
    // its LF 27; "second" thus spans offsets 20 to 26.
    EXPECT_EQ(text->characterCount(), 27);
    EXPECT_EQ(text->text(0, text->characterCount()), "a.bmp -> a.png [OK]\nsecond\n");
    EXPECT_EQ(text->text(20, 26), "second");
    EXPECT_EQ(accessible->text(QAccessible::Value), view.text());

    // "a.bmp -> " is 9 characters, so offsets 9 to 20 cover "a.png [OK]" and its LF.
    text->setSelection(0, 9, 20);
    EXPECT_EQ(view.selectedText(), "a.png [OK]\n");
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(9, 20));
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(text->offsetAtPoint(view.viewport()->mapToGlobal(pointAt({1, 3}))), 23);
}

} // namespace
