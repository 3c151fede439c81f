// The main window as the front end of a run: the engine call runs while the window
// keeps handling events, a walk locks what would disturb it, and closing the window
// during a conversion waits for the call in hand and then asks and launches nothing.
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "app/window_run_host.h"
#include "convert/conversion_run.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "support/launcher.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace ptgx {
namespace {

using testing::MainWindowControls;
using testing::RecordingLauncher;

using testing::ScriptedPrompts;

// Waits on a worker thread until the flag is set; false if it never was. The bound
// only keeps a broken build from hanging; the flag is set within milliseconds.
bool WaitFor(const std::atomic<bool>& flag)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Holds the engine call open until the user-interface thread has done `uiStep`.
class HeldEngineCall : public EngineCallObserver {
public:
    explicit HeldEngineCall(std::function<void()> uiStep) : uiStep_(std::move(uiStep)) { }
    void beforeEngineCall(const QString&, const QString&) override
    {
        // Posted to the user-interface thread: it runs only if that thread handles
        // events while this call is in hand.
        QTimer::singleShot(0, qApp, [this] {
            uiStep_();
            uiStepDone = true;
        });
        sawUiStep = WaitFor(uiStepDone);
    }
    void afterEngineCall(const QString&, const QString&, const ConversionOutcome&) override { }

    std::atomic<bool> uiStepDone {false};
    bool sawUiStep = false;

private:
    std::function<void()> uiStep_;
};

class WindowRunHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(folder + "photo.bmp", "BMP"));
        settings.inputFolder = folder;
        settings.outputFolder = folder;
        settings.inputFormat = ImageFormat::Bmp;
        settings.outputFormat = ImageFormat::Png;
        window.show();
    }

    QTemporaryDir dir;
    QString folder;
    RunSettings settings;
    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    frmMain window {prompts, launcher};
    const MainWindowControls ui {window};
};

TEST_F(WindowRunHostTest, TheWindowHandlesEventsWhileTheEngineWorks)
{
    bool labelShownDuringCall = false;
    HeldEngineCall held([&] { labelShownDuringCall = ui.lblConvertingFile->isVisible(); });
    window.setEngineCallObserver(&held);
    WindowRun run(window, settings);
    EXPECT_EQ(run.run().ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::Done);
    EXPECT_TRUE(held.sawUiStep);
    EXPECT_TRUE(labelShownDuringCall);
    // Hidden at the next repaint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.lblConvertingFile->isVisible(); }));
    EXPECT_EQ(window.reportText(), "photo.bmp -> photo.png [OK]\r\n");
    window.setEngineCallObserver(nullptr);
}

TEST_F(WindowRunHostTest, AWalkLocksWhatWouldDisturbItAndShowsStop)
{
    WindowRunHost& host = window.runHost();
    host.runActivityChanged(RunActivity::Batch);
    EXPECT_TRUE(ui.cmdStop->isVisible());
    EXPECT_FALSE(ui.cmdConvertSingleFile->isVisible());
    EXPECT_FALSE(ui.lblTopLine->isVisible());
    EXPECT_FALSE(ui.lblOnlineDocumentation->isVisible());
    for (QWidget* control : {static_cast<QWidget*>(ui.cmdConvertFiles), static_cast<QWidget*>(ui.cmdList[0]),
             static_cast<QWidget*>(ui.cmdFolderForImages[1]), static_cast<QWidget*>(ui.txbFolderForImages[0]),
             static_cast<QWidget*>(ui.cboFileFormat[1]), static_cast<QWidget*>(ui.txbQuality)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(ui.cmdStop->isEnabled());

    host.runActivityChanged(RunActivity::Idle);
    EXPECT_FALSE(ui.cmdStop->isVisible());
    EXPECT_TRUE(ui.cmdConvertSingleFile->isVisible());
    EXPECT_TRUE(ui.lblTopLine->isVisible());
    EXPECT_TRUE(ui.lblOnlineDocumentation->isVisible());
    EXPECT_TRUE(ui.cmdConvertFiles->isEnabled());
    EXPECT_TRUE(ui.cboFileFormat[1]->isEnabled());
}

TEST_F(WindowRunHostTest, ClosingDuringAConversionFinishesTheCallThenAsksAndLaunchesNothing)
{
    WindowRunHost& host = window.runHost();
    host.runActivityChanged(RunActivity::Batch);
    HeldEngineCall held([&] { window.close(); });
    window.setEngineCallObserver(&held);
    WindowRun run(window, settings);
    EXPECT_EQ(run.run().ProcessFile(Operation::BatchConversion, "photo.bmp", ""), FileResult::Done);
    window.setEngineCallObserver(nullptr);

    EXPECT_TRUE(held.sawUiStep);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(run.run().stopRequested());
    EXPECT_TRUE(host.quitRequested());
    // The call in hand was finished: the output is whole.
    EXPECT_FALSE(QImage(folder + "photo.png").isNull());

    // What the rest of the run would ask or launch goes nowhere.
    EXPECT_EQ(
        host.prompts().message("t", "Clear report window first?", MessageIcon::None, MessageButtons::YesNo),
        MessageAnswer::No);
    const TargetExistsResult skipAll = host.prompts().askTargetFileExists({});
    EXPECT_TRUE(skipAll.cancelOperationAllFiles);
    host.launcher().open(folder + "viewer01.htm");
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// The application told to exit while the window waits for an engine call: the run still
// waits for the call to end, so its output is either whole or not there at all.
TEST_F(WindowRunHostTest, AnExitOfTheApplicationStillWaitsForTheCallInHand)
{
    class ExitDuringCall : public EngineCallObserver {
    public:
        void beforeEngineCall(const QString&, const QString&) override
        {
            QTimer::singleShot(0, qApp, [this] {
                QCoreApplication::exit(0);
                exitCalled = true;
            });
            WaitFor(exitCalled);
        }
        void afterEngineCall(const QString&, const QString&, const ConversionOutcome&) override
        {
            callFinished = true;
        }
        std::atomic<bool> exitCalled {false};
        std::atomic<bool> callFinished {false};
    } observer;
    window.setEngineCallObserver(&observer);
    FileResult result = FileResult::NotDone;
    bool finishedWhenReturned = false;
    QTimer::singleShot(0, qApp, [&] {
        WindowRun run(window, settings);
        result = run.run().ProcessFile(Operation::BatchConversion, "photo.bmp", "");
        finishedWhenReturned = observer.callFinished.load();
    });
    QCoreApplication::exec();
    window.setEngineCallObserver(nullptr);
    EXPECT_TRUE(observer.exitCalled.load());
    EXPECT_EQ(result, FileResult::Done);
    EXPECT_TRUE(finishedWhenReturned);
    EXPECT_FALSE(QImage(folder + "photo.png").isNull());
}

} // namespace
} // namespace ptgx
