#include "launcher.h"

#include "prompts.h"

namespace ptgx {

// A failed launch is reported when it is known: at once, or when the opening program
// ends with an error. The prompts live as long as the window whose event loop calls.
void LaunchWebBrowser(Launcher& launcher, Prompts& prompts, const QString& address)
{
    const auto report = [&prompts] {
        prompts.message(QStringLiteral("Cannot launch web browser"),
            QStringLiteral("Error launching web browser. ")
                + QStringLiteral("Please make sure that your web browser is correctly installed ")
                + QStringLiteral("and configured"),
            MessageIcon::Exclamation, MessageButtons::Ok);
    };
    if (!launcher.open(address, report))
        report();
}

void OpenDocument(Launcher& launcher, Prompts& prompts, const QString& path)
{
    const auto report = [&prompts, path] {
        prompts.message(QStringLiteral("Error"),
            QStringLiteral("Error opening file ") + path
                + QStringLiteral(".\r\nPerhaps the file extension is incorrect."),
            MessageIcon::Exclamation, MessageButtons::Ok);
    };
    if (!launcher.open(path, report))
        report();
}

} // namespace ptgx
