// Pantoglyph: loads the program text, then opens the main window.
#include "app/frmMain.h"
#include "app/qt_prompts.h"
#include "app/startup.h"
#include "support/allocator_tuning.h"
#include "support/desktop_launcher.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ptgx::KeepConversionBuffersForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pantoglyph"));
    QApplication::setDesktopFileName(QStringLiteral("pantoglyph"));

    ptgx::QtPrompts prompts;
    ptgx::DesktopLauncher launcher;
    const std::unique_ptr<frmMain> window = ptgx::StartPantoglyph(prompts, launcher);
    if (!window)
        return 1;
    prompts.setParentWidget(window.get());
    return QApplication::exec();
}
