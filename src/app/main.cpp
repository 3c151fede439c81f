// Pantoglyph: loads the program text, then opens the main window.
#include "app/frmMain.h"
#include "app/qt_prompts.h"
#include "support/desktop_launcher.h"
#include "text/program_text.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pantoglyph"));
    QApplication::setDesktopFileName(QStringLiteral("pantoglyph"));

    ptgx::QtPrompts prompts;
    ptgx::DesktopLauncher launcher;
    ptgx::SetStartupCompleted(false);
    // Without its text the program does not start: the message is shown before any window.
    if (!ptgx::LoadProgramText(prompts, QString::fromLatin1(ptgx::kProgramTextFileName)))
        return 1;

    frmMain window(prompts, launcher);
    prompts.setParentWidget(&window);
    window.startUp();
    return QApplication::exec();
}
