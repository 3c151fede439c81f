// "Convert files", "Stop", the folder buttons and boxes, and "List" in the main window,
// driven through their controls with scripted boxes on the offscreen platform.
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "batch/process_files.h"
#include "batch_test_support.h"
#include "convert/conversion_run.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "text/program_text.h"

#include "hold_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using ptgx::testing::HoldUntil;
using ptgx::testing::ReadBytes;
using ptgx::testing::WriteBytes;
using ptgx::testing::WriteTinyBmp;

// Looks at the window whenever the run asks about an existing file, and can press Stop.
class WatchingPrompts : public ptgx::testing::ScriptedPrompts {
public:
    // Called by the run each time a target file already exists, so it sees the window mid-run: it
    // records whether any control that could start or change a run is enabled, whether Stop and
    // the progress bar show, and the progress. It can then press Stop, and finally returns the
    // queued scripted answer.
    ptgx::TargetExistsResult askTargetFileExists(const ptgx::TargetExistsRequest& request) override
    {
        // The controls a run must lock: "Convert files", "Convert single file", "Restore state"
        // (cmdSaveState[1]), and on both sides the List button, folder button, folder box and
        // format list.
        std::vector<QWidget*> locked {ui->cmdConvertFiles, ui->cmdConvertSingleFile, ui->cmdSaveState[1]};
        for (int i = 0; i < 2; ++i)
            locked.insert(locked.end(),
                {ui->cmdList[i], ui->cmdFolderForImages[i], ui->txbFolderForImages[i], ui->cboFileFormat[i]});
        // Reset before the OR loop, so the result is true if even one listed control is enabled at
        // this call.
        anyEnabled = false;
        for (QWidget* w : locked)
            anyEnabled = anyEnabled || w->isEnabled();
        // isVisibleTo asks whether the control would show when the window does, which holds even
        // when the window itself is never shown on the offscreen platform.
        stopShown = ui->cmdStop->isVisibleTo(window);
        progressShown = ui->prgConverting->isVisibleTo(window);
        // Taken before Stop is pressed or the answer is given; in the first test this reads {1,
        // 3}, since one of three files is done when p2 is asked about.
        progress = {ui->prgConverting->value(), ui->prgConverting->maximum()};
        // Stop is clicked from inside the run's own question, so the run sees it while a file is
        // still in hand.
        if (pressStop)
            ui->cmdStop->click();
        return ScriptedPrompts::askTargetFileExists(request);
    }

    // Both pointers are set by the fixture before startUp; the override reads through ui with no
    // check, so a run must not ask before they are set.
    frmMain* window = nullptr;
    const ptgx::testing::MainWindowControls* ui = nullptr;
    bool pressStop = false;
    // Each starts as the opposite of what a locked run shows, so a run that never asks leaves
    // values that fail the tests' expectations.
    bool anyEnabled = true, stopShown = false, progressShown = false;
    std::pair<int, int> progress;
};

// Each test gets fresh empty input and output folders and a window that talks only to the scripted
// prompts and the recording launcher.
class WindowBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare messages with GetProgramText(n), so the program texts must load before
        // anything runs; the ASSERT stops the test if they do not.
        ASSERT_TRUE(ptgx::LoadProgramText(
            prompts, QStringLiteral("ptgx_text.dat"), QFileInfo(PTGX_PROGRAM_TEXT_FILE).absolutePath()));
        in = ptgx::testing::FolderOf(inDir);
        out = ptgx::testing::FolderOf(outDir);
        // The window is built before the controls struct, because the struct looks its controls up
        // inside it.
        window = std::make_unique<frmMain>(prompts, launcher);
        ui = std::make_unique<ptgx::testing::MainWindowControls>(*window);
        prompts.window = window.get();
        prompts.ui = ui.get();
        // Started only after the prompts know the window and its controls.
        window->startUp();
    }
    // Sets both folder boxes and both format lists by position. The tests use 1 for BMP, 2 for PNG
    // and 3 for JPG, as the reports show.
    void fill(int inputFormat, int outputFormat)
    {
        ui->txbFolderForImages[0]->setText(in);
        ui->txbFolderForImages[1]->setText(out);
        ui->cboFileFormat[0]->setCurrentIndex(inputFormat);
        ui->cboFileFormat[1]->setCurrentIndex(outputFormat);
    }
    // True only in the state a finished run leaves: controls enabled again, Stop and the progress
    // bar hidden, and "Convert single file" back in view.
    bool controlsBack() const
    {
        return ui->cmdConvertFiles->isEnabled() && ui->cmdList[0]->isEnabled()
            && ui->txbFolderForImages[1]->isEnabled() && ui->cboFileFormat[0]->isEnabled()
            && ui->cmdSaveState[1]->isEnabled() && !ui->cmdStop->isVisibleTo(window.get())
            && ui->cmdConvertSingleFile->isVisibleTo(window.get())
            && !ui->prgConverting->isVisibleTo(window.get());
    }

    // Members are destroyed in reverse order, so ui and then the window go before the prompts and
    // launcher the window was given.
    QTemporaryDir inDir, outDir;
    QString in, out;
    WatchingPrompts prompts;
    ptgx::testing::RecordingLauncher launcher;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<ptgx::testing::MainWindowControls> ui;
};

// p1 to p3 as BMP to PNG, with p2.png already present. Exactly one question comes, at p2, and the
// queued answer overwrites it. With the viewer box ticked, the run writes viewer01.htm in the
// input folder and hands it to the launcher.
TEST_F(WindowBatchTest, ConvertFilesLocksTheControlsWhileItRunsAndShowsThePage)
{
    for (int i = 1; i <= 3; ++i)
        WriteTinyBmp(in + QStringLiteral("p%1.bmp").arg(i), 4, 4, i);
    WriteBytes(out + "p2.png", "old");
    fill(1, 2);
    ui->chkViewMultipleInBrowser->setChecked(true);
    prompts.targetExistsAnswers.push_back({false, false, out + "p2.png"}); // overwrite
    ui->cmdConvertFiles->click();

    // Asserted first, because the snapshot fields below mean nothing unless the question was
    // asked.
    ASSERT_EQ(prompts.targetExistsRequests.size(), 1u);
    EXPECT_FALSE(prompts.anyEnabled);
    EXPECT_TRUE(prompts.stopShown);
    EXPECT_TRUE(prompts.progressShown);
    EXPECT_EQ(prompts.progress, (std::pair<int, int> {1, 3}));
    EXPECT_TRUE(controlsBack());
    EXPECT_EQ(window->reportText(),
        "p1.bmp -> p1.png [OK]\r\np2.bmp -> p2.png [OK]\r\np3.bmp -> p3.png [OK]\r\n"
        "\r\nNumber of BMP files converted: 3 (of 3 input)\r\nViewer file: "
            + in + "viewer01.htm\r\n");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("All files converted."));
    EXPECT_EQ(launcher.opened, QStringList {in + "viewer01.htm"});
}

// Stop is pressed during the question about p3. The run still finishes p3, then ends: the report
// counts 3 of 5, and p4.png is never written.
TEST_F(WindowBatchTest, StopButtonEndsTheRunAfterTheFileInHand)
{
    for (int i = 1; i <= 5; ++i)
        WriteTinyBmp(in + QStringLiteral("p%1.bmp").arg(i), 4, 4, i);
    WriteBytes(out + "p3.png", "old");
    fill(1, 2);
    ui->chkViewMultipleInBrowser->setChecked(true);
    prompts.pressStop = true;
    prompts.targetExistsAnswers.push_back({false, false, out + "p3.png"});
    ui->cmdConvertFiles->click();

    EXPECT_TRUE(window->reportText().contains("p3.bmp -> p3.png [OK]\r\nOperation stopped.\r\n\r\nNumber of "
                                              "BMP files converted: 3 (of 5 input)\r\n"));
    EXPECT_EQ(prompts.messages.back().text, QStringLiteral("Not all files converted.  Operation stopped."));
    EXPECT_FALSE(QFileInfo::exists(out + "p4.png"));
    // The stopped run's page is finished before it is shown.
    ASSERT_EQ(launcher.opened.size(), 1);
    // The page handed to the launcher ends with its closing tag, so stopping does not cut it
    // short.
    EXPECT_TRUE(ptgx::testing::ReadBytes(launcher.opened[0]).endsWith("</HTML>\r\n\r\n"));
    EXPECT_TRUE(controlsBack());
}

// Three checks in turn: no input folder, a quality box that is not a number, and a folder that
// does not exist.
TEST_F(WindowBatchTest, ChecksShowTheirMessageAndAnErrorRestoresTheControls)
{
    ui->cmdConvertFiles->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Please specify the folder for the input images."));

    fill(1, 3);
    ui->txbQuality->setText(QStringLiteral("x5"));
    ui->cmdConvertFiles->click();
    // The non-digit is stripped from "x5", leaving "5", and the "Input error" box is shown.
    EXPECT_EQ(ui->txbQuality->text(), QStringLiteral("5"));
    EXPECT_EQ(prompts.messages.back().title, QStringLiteral("Input error"));

    // A folder typed but never checked, which does not exist: the walk's "Error" box.
    ui->txbQuality->setText(QStringLiteral("80"));
    ui->txbFolderForImages[0]->setText(in + "gone/");
    ui->cmdConvertFiles->click();
    EXPECT_EQ(prompts.messages.back().title, QStringLiteral("Error"));
    // A missing folder ends the run through an Information box and still restores the controls.
    EXPECT_EQ(prompts.messages.back().icon, ptgx::MessageIcon::Information);
    EXPECT_TRUE(controlsBack());
}

// The files hold only "x", so the summary counts by extension, and case is ignored: b.JPG and
// c.jpg make 2 JPG files. After the input folder is chosen, the output box's folder is checked,
// reported as not found, and completed with a trailing slash.
TEST_F(WindowBatchTest, FolderButtonShowsTheSummaryAndChecksTheOutputBox)
{
    WriteBytes(in + "a.bmp", "x");
    WriteBytes(in + "b.JPG", "x");
    WriteBytes(in + "c.jpg", "x");
    ui->txbFolderForImages[1]->setText(out + "missing");
    prompts.folderAnswers.push_back(inDir.path());
    ui->cmdFolderForImages[0]->click();

    EXPECT_EQ(prompts.folderPrompts, QStringList {ptgx::GetProgramText(3)});
    // The dialog answered the path with no trailing slash, and the box shows it completed to in.
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), in);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].title, ptgx::GetProgramText(6));
    EXPECT_EQ(prompts.messages[0].text,
        "The input images folder presently contains 3 graphics files (BMP, PNG, JPG, GIF):\n"
        "1 BMP file, no PNG files, 2 JPG files and no GIF files.");
    EXPECT_EQ(prompts.messages[1].text, QStringLiteral("Output images folder not found!"));
    EXPECT_EQ(ui->txbFolderForImages[1]->text(), out + "missing/");

    // An empty output folder: the other title, one line.
    prompts.messages.clear();
    // An empty output folder gives a single line with no per-format counts.
    prompts.folderAnswers.push_back(out);
    ui->cmdFolderForImages[1]->click();
    EXPECT_EQ(prompts.folderPrompts.back(), ptgx::GetProgramText(4));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, ptgx::GetProgramText(5));
    EXPECT_EQ(prompts.messages[0].text,
        QStringLiteral(
            "The output images folder presently contains no graphics files (BMP, PNG, JPG, GIF)."));

    // A folder that cannot be read: only its "Error" box.
    prompts.messages.clear();
    // A file chosen as the folder gives the "Error" box, then the output-folder check reports
    // again.
    prompts.folderAnswers.push_back(in + "a.bmp");
    ui->cmdFolderForImages[1]->click();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[1].text, QStringLiteral("Output images folder not found!"));

    // Cancelled: nothing changes.
    prompts.messages.clear();
    // No folder answer is queued, so the scripted dialog is cancelled.
    ui->cmdFolderForImages[0]->click();
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), in);

    // Leaving a box with blanks only empties it without a message.
    ui->txbFolderForImages[0]->setText(QStringLiteral("   "));
    // The lost-focus handler is called directly for side 0.
    window->txbFolderForImages_LostFocus(0);
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), QString());
    EXPECT_TRUE(prompts.messages.empty());
}

// An empty output box stops List with a message. On the input side, a No to "List all files"
// leaves the report untouched, and a Yes lists every file with its size, including ones that are
// not images.
TEST_F(WindowBatchTest, ListButtonsAskAndList)
{
    WriteBytes(in + "a.png", "xy");
    WriteBytes(in + "readme", "");
    ui->cmdList[1]->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Please specify folder for output images."));

    ui->txbFolderForImages[0]->setText(in);
    prompts.messageAnswers = {ptgx::MessageAnswer::No};
    ui->cmdList[0]->click();
    EXPECT_EQ(prompts.messages.back().text, QStringLiteral("List all files in the input folder?"));
    EXPECT_EQ(prompts.messages.back().buttons, ptgx::MessageButtons::YesNo);
    EXPECT_TRUE(window->reportText().isEmpty());

    prompts.messageAnswers = {ptgx::MessageAnswer::Yes};
    ui->cmdList[0]->click();
    EXPECT_EQ(window->reportText(),
        "a.png  2 bytes\r\nreadme  0 bytes\r\n\r\nNumber of files in the input folder: 2\r\n");

    const size_t asked = prompts.messages.size();
    // Position 2 lists only PNG files, so readme is left out and the "List all files" question is
    // not asked.
    ui->cboFileFormat[0]->setCurrentIndex(2);
    // The report now holds the last listing, so the only question is whether to clear it first.
    prompts.messageAnswers = {ptgx::MessageAnswer::Yes}; // clear the report first
    ui->cmdList[0]->click();
    EXPECT_EQ(prompts.messages.size(), asked + 1); // only "Clear report window first?"
    EXPECT_EQ(window->reportText(), "a.png  2 bytes\r\n\r\nNumber of PNG files in the input folder: 1\r\n");
    EXPECT_TRUE(controlsBack());
}

// The window hands its batch to the walk on every core; that such a walk reads and writes
// as one on a single worker is the walk's own table (tests/batch/parallel_walk_test.cpp).
TEST_F(WindowBatchTest, TheWindowConvertsTwoFilesAtOnce)
{
    // With one core the two files cannot overlap, so the test is skipped rather than failed.
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: the window converts one file at a time";
    for (int i = 1; i <= 4; ++i)
        WriteTinyBmp(in + QStringLiteral("p%1.bmp").arg(i), 4, 4, i);
    fill(1, 2);
    HoldUntil probe(QStringLiteral("/p1.bmp"), QStringLiteral("/p2.bmp"));
    // The observer is attached only for this click, and the click returns only after the whole
    // run, so it is detached before the probe goes out of scope.
    window->setEngineCallObserver(&probe);
    ui->cmdConvertFiles->click();
    window->setEngineCallObserver(nullptr);
    EXPECT_TRUE(probe.awaitedBeganWhileHeld);
    // The report still lists the files in name order, even though two converted at the same time.
    EXPECT_EQ(window->reportText(),
        "p1.bmp -> p1.png [OK]\r\np2.bmp -> p2.png [OK]\r\n"
        "p3.bmp -> p3.png [OK]\r\np4.bmp -> p4.png [OK]\r\n"
        "\r\nNumber of BMP files converted: 4 (of 4 input)\r\n");
}

} // namespace

// The warning box is unticked when the run starts and ticked during p1, so p2's existing file is
// asked about. With no answer queued, the scripted reply leaves p2.png holding "old", and p3 still
// converts.
TEST_F(WindowBatchTest, WarningBoxTickedDuringARunProtectsTheNextFile)
{
    for (int i = 1; i <= 3; ++i)
        WriteTinyBmp(in + QStringLiteral("p%1.bmp").arg(i), 4, 4, i);
    WriteBytes(out + "p2.png", "old");
    fill(1, 2);
    ui->chkWarnOnOverwrite->setChecked(false);
    // The user ticks the box while the first file converts (the first time the run lets
    // the window handle its events).
    QTimer::singleShot(0, window.get(), [this] { ui->chkWarnOnOverwrite->click(); });
    ui->cmdConvertFiles->click();

    ASSERT_TRUE(ui->chkWarnOnOverwrite->isChecked());
    ASSERT_EQ(prompts.targetExistsRequests.size(), 1u);
    EXPECT_EQ(prompts.targetExistsRequests[0].entryFilepath, out + "p2.png");
    EXPECT_EQ(ptgx::testing::ReadBytes(out + "p2.png"), "old");
    EXPECT_TRUE(window->reportText().startsWith("p1.bmp -> p1.png [OK]\r\np2.bmp -- Existing PNG file not "
                                                "overwritten.\r\n\r\np3.bmp -> p3.png [OK]\r\n"))
        << window->reportText().toStdString();
}
