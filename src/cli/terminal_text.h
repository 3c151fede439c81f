#pragma once
// Text from outside (file names above all) made safe to show on a terminal: control
// characters, among them the ESC and CSI that begin escape sequences, are shown as
// \xNN instead of being sent to the terminal raw.

#include <QString>

namespace ptgx::cli {

QString TerminalSafeText(const QString& text);
// The same for text of several lines: its line feeds stay.
QString TerminalSafeLines(const QString& text);

// How many columns the text takes on a terminal (wide characters two, combining ones none).
int TerminalColumns(const QString& text);

// The text cut to at most `columns` columns.
QString CutToColumns(const QString& text, int columns);

} // namespace ptgx::cli
