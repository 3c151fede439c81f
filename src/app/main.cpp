// Pantoglyph: loads the program text, then opens the main window; a file or folders
// named on the command line are taken up once the window stands.
#include "app/frmMain.h"
#include "app/qt_prompts.h"
#include "app/quit_signals.h"
#include "app/start_arguments.h"
#include "app/startup.h"
#include "support/allocator_tuning.h"
#include "support/descriptor_limit.h"
#include "support/desktop_launcher.h"
#include "support/file_name.h"
#include "support/paths.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    {
        QStringList given;
        for (int i = 1; i < argc; ++i)
            given << ptgx::PathText(argv[i]);
        const ptgx::StartRequest request = ptgx::RequestOfArguments(given);
        if (request != ptgx::StartRequest::OpenWindow) {
            const QByteArray text = (request == ptgx::StartRequest::Help ? ptgx::StartUsageText()
                                                                          : ptgx::StartVersionText())
                                        .toUtf8();
            std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    ptgx::KeepConversionBuffersForReuse();
    ptgx::RaiseDescriptorLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pantoglyph"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.pantoglyph"));
    // SIGTERM, SIGHUP and SIGINT: a run in hand ends at once and leaves nothing
    // unfinished; otherwise the window closes as the user would close it.
    frmMain* mainWindow = nullptr;
    const ptgx::QuitSignals quitSignals(
        [&mainWindow] { return mainWindow != nullptr && mainWindow->runInHand() != nullptr; },
        [] { QApplication::closeAllWindows(); });
    // Read before start-up makes the root folder current.
    // Every byte of an argument is kept: a folder or file name need not be UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << ptgx::PathText(argv[i]);
    const QStringList startArguments = ptgx::AbsoluteStartArguments(arguments, ptgx::CurrentFolderPath());

    ptgx::QtPrompts prompts;
    ptgx::DesktopLauncher launcher;
    const std::unique_ptr<frmMain> window = ptgx::StartPantoglyph(prompts, launcher);
    if (!window)
        return 1;
    mainWindow = window.get();
    prompts.setParentWidget(window.get());
    ptgx::ApplyStartArgumentsWhenShown(*window, startArguments);
    return QApplication::exec();
}
