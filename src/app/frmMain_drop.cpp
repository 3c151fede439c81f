// Files and folders from outside the window: start arguments and drops.
//
// An image file starts the single-file command for it; a folder fills a folder box
// through the folder-box check. A drop is taken only while no run is in hand, and its
// work starts after the drop has ended, so the file manager it came from is not held
// while a dialog is open.
#include "frmMain.h"

#include "window_run_host.h"

#include "convert/conversion_run.h"
#include "single/single_file_command.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace {

// The one local file or folder a drag carries, or "" when it carries anything else.
QString DroppedPath(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QFileInfo info(urls.front().toLocalFile());
    if (!info.isFile() && !info.isDir())
        return {};
    return info.absoluteFilePath();
}

} // namespace

void frmMain::acceptDropsOnTheWindowOnly()
{
    // The boxes would take a dropped path as typed text; the window decides instead.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAcceptDrops(false);
    setAcceptDrops(true);
}

void frmMain::convertSingleFile(const QString& filePath)
{
    // As cmdConvertSingleFile_Click, with the file standing for the file dialog's choice.
    runSingleFileCommand(filePath);
}

void frmMain::fillFolderBox(int index, const QString& folder)
{
    txbFolderForImages[index]->setText(folder);
    txbFolderForImages_LostFocus(index);
}

int frmMain::folderBoxAt(const QPoint& pos) const
{
    const QWidget* target = childAt(pos);
    for (int i = 0; i < 2; ++i) {
        if (target == txbFolderForImages[i] || target == cmdFolderForImages[i]
            || target == cmdClearFolderForImages[i])
            return i;
    }
    return 0;
}

void frmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (runHost_->activity() == ptgx::RunActivity::Idle && !DroppedPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (runHost_->activity() == ptgx::RunActivity::Idle && !DroppedPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmMain::dropEvent(QDropEvent* event)
{
    const QString path = DroppedPath(event->mimeData());
    if (runHost_->activity() != ptgx::RunActivity::Idle || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (QFileInfo(path).isDir()) {
        const int index = folderBoxAt(event->position().toPoint());
        QTimer::singleShot(0, this, [this, index, path] {
            if (runHost_->activity() == ptgx::RunActivity::Idle)
                fillFolderBox(index, path);
        });
    } else {
        QTimer::singleShot(0, this, [this, path] {
            if (runHost_->activity() == ptgx::RunActivity::Idle)
                convertSingleFile(path);
        });
    }
}
