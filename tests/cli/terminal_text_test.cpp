// Names from the file system shown on a terminal: control characters (ESC and CSI begin
// escape sequences) are escaped, everything else stays as it is; the progress line's text.
#include "cli/progress_line.h"
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace ptgx::cli {
namespace {

TEST(TerminalSafeText, EscapesControlCharactersOnly)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {QString::fromUtf8("\x1b]0;owned\x07.jpg"), "\\x1B]0;owned\\x07.jpg"},
        {QString::fromUtf8("\x1b[2J\x1b[31mred.png"), "\\x1B[2J\\x1B[31mred.png"},
        {QString::fromUtf8("a\rb\nc\td\x7f"), "a\\x0Db\\x0Ac\\x09d\\x7F"},
        {QString(QChar(0x9B)) + "31m.bmp", "\\x9B31m.bmp"}, // CSI of eight-bit terminals
        {QString::fromUtf8("Übersicht 東京.gif"), QString::fromUtf8("Übersicht 東京.gif")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalSafeText(c.text), c.shown) << c.text.toStdString();
}

TEST(TerminalSafeLines, KeepsLineFeedsOnly)
{
    EXPECT_EQ(TerminalSafeLines(QString::fromUtf8("a\x1b[2J.bmp -> a.png [OK]\n\nsum\r\n")),
        "a\\x1B[2J.bmp -> a.png [OK]\n\nsum\\x0D\n");
}

TEST(ProgressLineText, CountsThenTheFileInHandMadeSafe)
{
    EXPECT_EQ(ProgressLine::Text(0, 7, {}), "[0/7]");
    EXPECT_EQ(
        ProgressLine::Text(3, 7, "Converting a.bmp (1,234 bytes)"), "[3/7] Converting a.bmp (1,234 bytes)");
    EXPECT_EQ(ProgressLine::Text(1, 2, QString::fromUtf8("Converting \x1b[8m.bmp (9 bytes)")),
        "[1/2] Converting \\x1B[8m.bmp (9 bytes)");
}

TEST(CutToColumns, NeverWiderThanTheTerminal)
{
    EXPECT_EQ(CutToColumns("abcdef", 4), "abcd");
    EXPECT_EQ(CutToColumns("abc", 10), "abc");
    EXPECT_EQ(TerminalColumns("abc"), 3);
}

} // namespace
} // namespace ptgx::cli
