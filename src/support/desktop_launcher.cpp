#include "desktop_launcher.h"

#include "support/file_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace ptgx {

bool DesktopLauncher::open(const QString& addressOrPath)
{
    return open(addressOrPath, {});
}

bool DesktopLauncher::open(const QString& addressOrPath, std::function<void()> failedLater)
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
    // Owned by the application until it has ended, when it deletes itself.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QStringLiteral("xdg-open"));
    QString argument = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    // A path holding bytes that are no UTF-8 (see PathText) goes as a file address, where
    // each byte can be written as it is (%XX); as text it would lose them.
    if (url.isLocalFile() && PathBytes(argument) != argument.toUtf8())
        argument =
            QStringLiteral("file://") + QString::fromLatin1(PercentEncodedBytes(PathBytes(argument), "/"));
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Waited for through the event loop: the window goes on meanwhile.
    QObject::connect(process, &QProcess::finished, process,
        [process, failedLater = std::move(failedLater)](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            if ((status != QProcess::NormalExit || exitCode != 0) && failedLater)
                failedLater();
        });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

} // namespace ptgx
