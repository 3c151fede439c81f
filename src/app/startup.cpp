/*
 * Clears the startup-completed flag and loads the program text; only if the load succeeds does it
 * create the main window and run its start-up.
 */
#include "startup.h"

#include "frmMain.h"
#include "text/program_text.h"

namespace ptgx {

std::unique_ptr<frmMain> StartPantoglyph(Prompts& prompts, Launcher& launcher, const QString& programFolder)
{
    SetStartupCompleted(false);
    if (!LoadProgramText(prompts, QString::fromLatin1(kProgramTextFileName), programFolder))
        return nullptr;
    auto window = std::make_unique<frmMain>(prompts, launcher);
    window->startUp();
    return window;
}

} // namespace ptgx
