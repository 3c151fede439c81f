// "Convert single file" in the main window, driven through its handler with scripted
// dialogs on the offscreen platform.
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "support/launcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ptgx::testing::RecordingLauncher;

// Looks at the window while the run asks whether to replace an existing file.
class WatchingPrompts : public ptgx::testing::ScriptedPrompts {
public:
    // Records, at the moment the run asks about an existing target, which controls are enabled or
    // visible. It only records when window and ui are set, then returns the scripted answer.
    ptgx::TargetExistsResult askTargetFileExists(const ptgx::TargetExistsRequest& request) override
    {
        if (window && ui) {
            convertFilesEnabled = ui->cmdConvertFiles->isEnabled();
            listEnabled = ui->cmdList[0]->isEnabled();
            folderBoxEnabled = ui->txbFolderForImages[0]->isEnabled();
            formatListEnabled = ui->cboFileFormat[1]->isEnabled();
            singleFileShown = ui->cmdConvertSingleFile->isVisibleTo(window);
            topLineShown = ui->lblTopLine->isVisibleTo(window);
            stopShown = ui->cmdStop->isVisibleTo(window);
        }
        return ScriptedPrompts::askTargetFileExists(request);
    }

    frmMain* window = nullptr;
    const ptgx::testing::MainWindowControls* ui = nullptr;
    // Each starts as the opposite of what a locked run shows, so a question that never comes
    // leaves the expectations failing.
    bool convertFilesEnabled = true, listEnabled = true, folderBoxEnabled = true, formatListEnabled = true;
    bool singleFileShown = true, topLineShown = true, stopShown = false;
};

// Photo.PNG is converted to BMP and JPG at quality 80. The existing photo.bmp brings one question;
// with no answer queued it is kept, still 5 bytes. The new photo.jpg is written beside it.
TEST(MainWindowSingleFile, ConvertsAndShowsTheFileFolderAndFormats)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u'/';
    const QString input = folder + QStringLiteral("Photo.PNG");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PTGX_TESTDATA_DIR "/png/pngsuite/f00n2c08.png"), input));
    QFile existing(folder + QStringLiteral("photo.bmp"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older");
    existing.close();

    WatchingPrompts prompts;
    RecordingLauncher launcher;
    frmMain window(prompts, launcher);
    const ptgx::testing::MainWindowControls ui(window);
    prompts.window = &window;
    prompts.ui = &ui;
    window.startUp();
    // This earlier text is no longer at the start of the report after the run.
    window.appendReport(QStringLiteral("earlier\r\n"));

    prompts.fileAnswers.push_back(input);
    ptgx::ConvertSingleFileChoice choice;
    choice.proceed = true;
    choice.bmp = true;
    choice.jpg = true;
    choice.qualityFrom = choice.qualityTo = 80;
    choice.qualityStep = 10;
    prompts.singleFileAnswers.push_back(choice);
    ui.cmdConvertSingleFile->click();

    // While it ran, nothing could start another walk.
    ASSERT_EQ(prompts.targetExistsRequests.size(), 1u);
    EXPECT_FALSE(prompts.convertFilesEnabled);
    EXPECT_FALSE(prompts.listEnabled);
    EXPECT_FALSE(prompts.folderBoxEnabled);
    EXPECT_FALSE(prompts.formatListEnabled);
    EXPECT_FALSE(prompts.singleFileShown);
    EXPECT_FALSE(prompts.topLineShown);
    EXPECT_TRUE(prompts.stopShown);

    // Both folder boxes take the chosen file's folder. The input list takes PNG from the
    // extension, and the output list ends on JPG.
    EXPECT_EQ(ui.txbFolderForImages[0]->text(), folder);
    EXPECT_EQ(ui.txbFolderForImages[1]->text(), folder);
    EXPECT_EQ(ui.cboFileFormat[0]->currentText(), QStringLiteral("PNG"));
    EXPECT_EQ(ui.cboFileFormat[1]->currentText(), QStringLiteral("JPG"));
    EXPECT_EQ(ui.txbQuality->text(), QStringLiteral("80"));
    // The report names the file in lower case although the input is Photo.PNG.
    EXPECT_TRUE(window.reportText().startsWith(
        QStringLiteral("photo.png -- Existing BMP file not overwritten.\r\n\r\nphoto.png (")))
        << window.reportText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("photo.jpg")));
    EXPECT_EQ(QFileInfo(existing).size(), 5);

    EXPECT_FALSE(ui.cmdStop->isVisibleTo(&window));
    EXPECT_TRUE(ui.cmdConvertSingleFile->isVisibleTo(&window));
    EXPECT_TRUE(ui.cmdConvertSingleFile->isEnabled());
    EXPECT_TRUE(ui.cmdConvertFiles->isEnabled());
    EXPECT_TRUE(ui.txbFolderForImages[0]->isEnabled());
    // No page is opened for a single file.
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// No file answer is queued, so the scripted file dialog is cancelled. No choice is asked for, and
// the report and both folder boxes stay as they were.
TEST(MainWindowSingleFile, CancelledFileDialogChangesNothing)
{
    ptgx::testing::ScriptedPrompts prompts;
    RecordingLauncher launcher;
    frmMain window(prompts, launcher);
    const ptgx::testing::MainWindowControls ui(window);
    window.startUp();
    ui.txbFolderForImages[0]->setText(QStringLiteral("/"));
    window.appendReport(QStringLiteral("kept\r\n"));

    ui.cmdConvertSingleFile->click();

    EXPECT_EQ(prompts.fileDialogTitles, QStringList {QStringLiteral("Specify file to be converted")});
    EXPECT_TRUE(prompts.singleFileRequests.empty());
    EXPECT_EQ(window.reportText(), QStringLiteral("kept\r\n"));
    EXPECT_EQ(ui.txbFolderForImages[0]->text(), QStringLiteral("/"));
    EXPECT_EQ(ui.txbFolderForImages[1]->text(), QString());
}

} // namespace

// A sweep from 90 down to 10 in steps of -20 converts at 90, 70, 50, 30 and 10: five " converted
// to" lines. The ticks made during the first quality are kept, and the quality box ends on the
// last value, 10.
TEST(MainWindowSingleFile, OptionsClickedDuringASweepKeepTheirClicks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString input = dir.path() + QStringLiteral("/photo.png");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PTGX_TESTDATA_DIR "/png/pngsuite/f00n2c08.png"), input));

    ptgx::testing::ScriptedPrompts prompts;
    RecordingLauncher launcher;
    frmMain window(prompts, launcher);
    const ptgx::testing::MainWindowControls ui(window);
    window.startUp();
    ASSERT_TRUE(ui.chkWarnOnOverwrite->isChecked());
    ASSERT_FALSE(ui.chkLargeWindow->isChecked());
    const int smallHeight = window.windowHeightTwips();

    prompts.fileAnswers.push_back(input);
    ptgx::ConvertSingleFileChoice choice;
    choice.proceed = true;
    choice.jpg = true;
    choice.qualityFrom = 90;
    choice.qualityTo = 10;
    choice.qualityStep = -20;
    prompts.singleFileAnswers.push_back(choice);
    // While the first quality converts, the user ticks "Large window" and unticks the warning.
    QTimer::singleShot(0, &window, [&ui] {
        ui.chkLargeWindow->click();
        ui.chkWarnOnOverwrite->click();
    });
    ui.cmdConvertSingleFile->click();

    EXPECT_EQ(window.reportText().count(QStringLiteral(" converted to")), 5)
        << window.reportText().toStdString();
    EXPECT_TRUE(ui.chkLargeWindow->isChecked());
    EXPECT_GT(window.windowHeightTwips(), smallHeight);
    EXPECT_FALSE(ui.chkWarnOnOverwrite->isChecked());
    EXPECT_EQ(ui.txbQuality->text(), QStringLiteral("10"));
}
