/*
 * Escapes the control characters of a string so a terminal shows them literally, and measures or
 * trims text by the terminal columns it takes. Every function walks the string's UCS-4 code
 * points, and column widths come from the C library's wcwidth under the current locale. Control
 * characters become a backslash, x and two upper-case hex digits, so ESC (0x1B) becomes \x1B.
 */
#include "cli/terminal_text.h"

#include <QList>
#include <QStringList>

#include <cwchar>

namespace ptgx::cli {
namespace {

bool IsControl(char32_t c)
{
    // C0 controls, DEL and the C1 range 0x80 to 0x9F. Tab and line feed are escaped too, which is
    // why TerminalSafeLines splits on line feeds first.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

int ColumnsOf(char32_t c)
{
    const int width = ::wcwidth(static_cast<wchar_t>(c));
    return width < 0 ? 1 : width; // unknown to the locale: count it as one
}

} // namespace

QString TerminalSafeText(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (IsControl(c))
            safe += QStringLiteral("\\x")
                + QStringLiteral("%1").arg(static_cast<uint>(c), 2, 16, QLatin1Char('0')).toUpper();
        else
            safe += QString::fromUcs4(&c, 1);
    }
    return safe;
}

QString TerminalSafeLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = TerminalSafeText(line);
    return lines.join(u'\n');
}

int TerminalColumns(const QString& text)
{
    int columns = 0;
    for (const char32_t c : text.toUcs4())
        columns += ColumnsOf(c);
    return columns;
}

QString CutToColumns(const QString& text, int columns)
{
    QString cut;
    int used = 0;
    for (const char32_t c : text.toUcs4()) {
        const int width = ColumnsOf(c);
        // A wide character that would overrun ends the cut: cutting "a" followed by a two-column
        // character to 2 columns gives "a".
        if (used + width > columns)
            break;
        used += width;
        cut += QString::fromUcs4(&c, 1);
    }
    return cut;
}

} // namespace ptgx::cli
