#pragma once
// Files and folders named when the program starts, as a file manager's "Open with" or
// a shell gives them: `pantoglyph FILE` converts FILE with the single-file command,
// `pantoglyph FOLDER [FOLDER]` fills the input and then the output folder box.

#include <QString>
#include <QStringList>

class frmMain;

namespace ptgx {

// What the arguments ask before any window opens: `--help` or `-h` and `--version` or
// `-V` are answered on standard output, needing no display, as desktop programs do; any
// other argument names a file or folder. "--" ends the options (`pantoglyph -- --help`
// opens a file named --help).
enum class StartRequest { OpenWindow, Help, Version };
StartRequest RequestOfArguments(const QStringList& arguments);

// The answers to --help and --version, each ending in a line end.
QString StartUsageText();
QString StartVersionText();

// The arguments as absolute paths (the "--" that ends the options dropped), read against the folder the program was started in
// (start-up makes another folder current afterwards). Empty arguments are dropped.
QStringList AbsoluteStartArguments(const QStringList& arguments, const QString& startFolder);

// A regular file as the first argument starts the single-file command for it, as if it
// had been picked in the file dialog. Otherwise the first argument fills the input
// folder box and the second the output folder box, each through the folder-box check,
// so a name that is not a folder gives the box's "not found" message.
void ApplyStartArguments(frmMain& window, const QStringList& absoluteArguments);

// ApplyStartArguments once the window stands on the screen: a dialog it opens is placed
// against the window's frame, which a window manager puts round it only when it maps it.
void ApplyStartArgumentsWhenShown(frmMain& window, const QStringList& absoluteArguments);

} // namespace ptgx
