#include "desktop_launcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace ptgx {

bool DesktopLauncher::open(const QString& addressOrPath)
{
    if (addressOrPath.isEmpty())
        return false;
    QUrl url;
    if (QDir::isAbsolutePath(addressOrPath)) {
        url = QUrl::fromLocalFile(addressOrPath);
    } else {
        url = QUrl(addressOrPath, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().size() < 2)
            url = QUrl::fromLocalFile(addressOrPath);
    }
    return QDesktopServices::openUrl(url);
}

} // namespace ptgx
