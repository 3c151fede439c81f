#pragma once
// The program's start: the program text first, then the main window.

#include <QString>
#include <memory>

class frmMain;

namespace ptgx {

class Launcher;
class Prompts;

// Loads the program text from programFolder (the executable's folder when empty) and
// opens the main window. Without the text the load message is shown, no window opens
// and the result is null: the program then ends with a failure status.
std::unique_ptr<frmMain> StartPantoglyph(
    Prompts& prompts, Launcher& launcher, const QString& programFolder = QString());

} // namespace ptgx
