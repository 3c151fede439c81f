/*
 * Reads the command line in two steps. RequestOfArguments decides, before any window exists,
 * whether only help or version text is wanted, and AbsoluteStartArguments turns the other
 * arguments into absolute paths against the start folder. Once the main window exists,
 * ApplyStartArgumentsWhenShown puts off ApplyStartArguments until the window is exposed: at the
 * next event-loop turn, or through a WhenExposed filter. ApplyStartArguments then either converts
 * a regular file or fills up to two folder boxes.
 */
#include "start_arguments.h"

#include "frmMain.h"
#include "support/file_name.h"
#include "support/window_routines.h"

#include <sys/stat.h>

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace ptgx {

StartRequest RequestOfArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // The first --help or --version before any "--" decides; for example, `--version --help`
        // answers Version.
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return StartRequest::Help;
        if (argument == QLatin1String("--version") || argument == QLatin1String("-V"))
            return StartRequest::Version;
    }
    return StartRequest::OpenWindow;
}

QString StartUsageText()
{
    return QStringLiteral(
        "usage: pantoglyph [FILE | INPUT-FOLDER [OUTPUT-FOLDER]]\n"
        "       pantoglyph --help | --version\n"
        "Opens the Pantoglyph window. A FILE opens the single-file conversion for it; folders\n"
        "fill the input and output folder boxes of a batch run. pantoglyph-cli converts\n"
        "without a window.\n");
}

QString StartVersionText()
{
    return QStringLiteral("Pantoglyph %1\n").arg(VersionString());
}

QStringList AbsoluteStartArguments(const QStringList& arguments, const QString& startFolder)
{
    QStringList paths;
    const QDir base(startFolder);
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Only the first "--" is dropped; for example, `-- --` yields one path named "--" in the
        // start folder.
        if (!argument.isEmpty())
            paths << QDir::cleanPath(base.absoluteFilePath(argument));
    }
    return paths;
}

void ApplyStartArguments(frmMain& window, const QStringList& absoluteArguments)
{
    if (absoluteArguments.isEmpty())
        return;
    struct stat first { };
    // stat follows symbolic links, so a link to a regular file converts that file; a failing stat,
    // such as a missing name, falls through to the folder boxes.
    if (::stat(PathBytes(absoluteArguments.front()).constData(), &first) == 0 && S_ISREG(first.st_mode)) {
        window.convertSingleFile(absoluteArguments.front());
        return;
    }
    // One argument fills only the input box; arguments past the second are ignored.
    for (int index = 0; index < 2 && index < absoluteArguments.size(); ++index)
        window.fillFolderBox(index, absoluteArguments[index]);
}

namespace {

// Runs its action at the next turn of the event loop after the window is first exposed,
// then goes away.
class WhenExposed : public QObject {
public:
    WhenExposed(QWindow* window, std::function<void()> action)
        : QObject(window), window_(window), action_(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only an Expose that leaves the window exposed counts; one sent while the window is being
        // hidden is passed over.
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            // The filter removes itself and posts the action instead of calling it, so the action
            // runs after this event is delivered; being a child of the window, it also goes when
            // the window does.
            QTimer::singleShot(0, window_, std::move(action_));
            deleteLater();
        }
        // The event always goes on to the window.
        return false;
    }

private:
    QWindow* window_;
    std::function<void()> action_;
};

} // namespace

void ApplyStartArgumentsWhenShown(frmMain& window, const QStringList& absoluteArguments)
{
    if (absoluteArguments.isEmpty())
        return;
    // If the window is destroyed before the posted action runs, the QPointer becomes null and the
    // action does nothing.
    QPointer<frmMain> guarded(&window);
    auto apply = [guarded, absoluteArguments] {
        if (guarded)
            ApplyStartArguments(*guarded, absoluteArguments);
    };
    QWindow* handle = window.windowHandle();
    // Without a native window handle nothing is scheduled.
    if (handle && handle->isExposed())
        QTimer::singleShot(0, &window, std::move(apply));
    else if (handle)
        new WhenExposed(handle, std::move(apply));
}

} // namespace ptgx
