/*
 * Completes what a folder box holds into a cleaned, absolute folder path ending in a separator.
 * When no such folder exists, it adds an error box. The two-argument form only supplies the
 * process's current folder and the home folder.
 */
#include "batch/folder_box.h"

#include "support/paths.h"

#include <QDir>

namespace ptgx {
namespace {

QString WithSeparator(QString path)
{
    // Appends a separator only when it is missing, so "/" stays "/" rather than becoming "//".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

FolderBoxOutcome CheckFolderBox(
    int index, const QString& boxText, const QString& currentFolder, const QString& homeFolder)
{
    FolderBoxOutcome outcome;
    const QString typed = boxText.trimmed();
    if (typed.isEmpty())
        return outcome;

    QString path;
    if (typed == QLatin1String("~"))
        path = homeFolder;
    else if (typed.startsWith(QLatin1String("~/")))
        path = WithSeparator(homeFolder) + typed.mid(2);
    else if (typed.startsWith(QLatin1Char('/')))
        path = typed;
    else
        path = WithSeparator(currentFolder) + typed;
    // cleanPath resolves the steps and drops the closing separator, so "/home/u/a/../b/" becomes
    // "/home/u/b", and WithSeparator restores "/home/u/b/".
    outcome.text = WithSeparator(QDir::cleanPath(path));

    if (!FolderExists(outcome.text))
        outcome.message = BoxMessage {QStringLiteral("Error"),
            index == 0 ? QStringLiteral("Input images folder not found!")
                       : QStringLiteral("Output images folder not found!"),
            MessageIcon::Exclamation};
    return outcome;
}

FolderBoxOutcome CheckFolderBox(int index, const QString& boxText)
{
    return CheckFolderBox(index, boxText, CurrentFolderPath(), QDir::homePath());
}

} // namespace ptgx
