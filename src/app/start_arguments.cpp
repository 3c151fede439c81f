#include "start_arguments.h"

#include "frmMain.h"

#include <QDir>
#include <QFileInfo>

namespace ptgx {

QStringList AbsoluteStartArguments(const QStringList& arguments, const QString& startFolder)
{
    QStringList paths;
    const QDir base(startFolder);
    for (const QString& argument : arguments) {
        if (!argument.isEmpty())
            paths << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    return paths;
}

void ApplyStartArguments(frmMain& window, const QStringList& absoluteArguments)
{
    if (absoluteArguments.isEmpty())
        return;
    if (QFileInfo(absoluteArguments.front()).isFile()) {
        window.convertSingleFile(absoluteArguments.front());
        return;
    }
    for (int index = 0; index < 2 && index < absoluteArguments.size(); ++index)
        window.fillFolderBox(index, absoluteArguments[index]);
}

} // namespace ptgx
