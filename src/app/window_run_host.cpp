#include "window_run_host.h"

#include "frmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace ptgx {

void WindowRunHost::appendReport(const QString& text)
{
    window_.appendReport(text);
}

void WindowRunHost::clearReport()
{
    window_.clearReport();
}

bool WindowRunHost::reportIsEmpty() const
{
    return window_.reportIsEmpty();
}

void WindowRunHost::showConvertingFile(const QString& caption)
{
    window_.setConvertingFile(caption, true);
}

void WindowRunHost::hideConvertingFile()
{
    window_.setConvertingFile(QString(), false);
}

void WindowRunHost::yield()
{
    QCoreApplication::processEvents();
}

Prompts& WindowRunHost::prompts()
{
    return window_.prompts();
}

Launcher& WindowRunHost::launcher()
{
    return window_.launcher();
}

void WindowRunHost::runStateChanged()
{
    window_.loadStateIntoControls();
}

void WindowRunHost::runActivityChanged(RunActivity activity)
{
    const bool idle = activity == RunActivity::Idle;
    const bool converting = activity == RunActivity::Batch || activity == RunActivity::SingleFile;

    window_.cmdStop->setVisible(!idle);
    window_.lblOnlineDocumentation->setVisible(idle);
    if (idle || converting) {
        window_.cmdConvertSingleFile->setVisible(idle);
        window_.lblTopLine->setVisible(idle);
    }
    // Nothing that would start another walk, or change the folders and formats of the
    // one in hand, can be used while it works.
    QList<QWidget*> locked{window_.cmdConvertFiles, window_.cmdConvertSingleFile, window_.cmdList[0],
                           window_.cmdList[1], window_.cmdSaveState[0], window_.cmdSaveState[1]};
    for (int i = 0; i < 2; ++i)
        locked << window_.cmdFolderForImages[i] << window_.txbFolderForImages[i]
               << window_.cmdClearFolderForImages[i] << window_.cboFileFormat[i];
    for (QWidget* control : locked) {
        if (control)
            control->setEnabled(idle);
    }
    if (idle) {
        window_.setProgress(0, -1);
    } else {
        window_.cmdStop->setEnabled(true);
        window_.cmdStop->setFocus(Qt::OtherFocusReason);
    }
    window_.update();
}

void WindowRunHost::progress(int done, int total)
{
    window_.setProgress(done, total);
}

ConversionOutcome WindowRunHost::runConversion(const std::function<ConversionOutcome()>& work)
{
    ConversionOutcome outcome;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&outcome, &work] { outcome = work(); }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // Input is handled meanwhile, but no new run can start: the window locks those controls.
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    return outcome;
}

} // namespace ptgx
