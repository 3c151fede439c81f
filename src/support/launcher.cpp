#include "launcher.h"

#include "prompts.h"

namespace ptgx {

void LaunchWebBrowser(Launcher& launcher, Prompts& prompts, const QString& address)
{
    if (launcher.open(address))
        return;
    prompts.message(QStringLiteral("Cannot launch web browser"),
        QStringLiteral("Error launching web browser. ")
            + QStringLiteral("Please make sure that your web browser is correctly installed ")
            + QStringLiteral("and configured"),
        MessageIcon::Exclamation, MessageButtons::Ok);
}

void OpenDocument(Launcher& launcher, Prompts& prompts, const QString& path)
{
    if (launcher.open(path))
        return;
    prompts.message(QStringLiteral("Error"),
        QStringLiteral("Error opening file ") + path
            + QStringLiteral(".\r\nPerhaps the file extension is incorrect."),
        MessageIcon::Exclamation, MessageButtons::Ok);
}

} // namespace ptgx
