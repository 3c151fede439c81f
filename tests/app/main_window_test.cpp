/*
 * Drives the main window through its public methods and the widgets that MainWindowControls
 * exposes. It checks the starting state, the twips layout scaled to pixels, the focus rule, when
 * the quality box shows, the report, the clipboard, the link labels, F1 help, quitting and the
 * run-settings round trip. Each fixture test loads the program text, builds frmMain around a
 * ScriptedPrompts and a RecordingLauncher, starts it up, then wraps it in MainWindowControls.
 * Messages the window shows and addresses it opens are recorded and asserted on, so no real dialog
 * or browser appears. Two further tests call StartPantoglyph directly, once with a folder lacking
 * the program text and once with the folder holding it.
 */
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "app/startup.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "text/program_text.h"
#include "ptgx_textstore.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using ptgx::testing::RecordingLauncher;
using ptgx::testing::ScriptedPrompts;

// Members are built in declaration order and destroyed in reverse, so prompts and launcher exist
// before window is made from them and are still alive when window is destroyed.
class MainWindowTest : public ::testing::Test {
protected:
    // Any failed ASSERT here ends the test before a window is made, so a missing program text file
    // gives one clear failure rather than a window without its captions.
    void SetUp() override
    {
        ASSERT_GT(ptgx_lt(PTGX_PROGRAM_TEXT_FILE, 0), 0);
        window = std::make_unique<frmMain>(prompts, launcher);
        // The window is started before the control wrapper is built over it, so the wrapper is
        // built over a window that has already run startUp.
        window->startUp();
        ui = std::make_unique<ptgx::testing::MainWindowControls>(*window);
    }

    // Expected geometry is written in twips and passed through the window's own scale. The same
    // numbers therefore hold in the normal run and in the run with QT_SCALE_FACTOR=2.
    QRect at(int left, int top, int width, int height) const
    {
        return window->scale().rect(left, top, width, height);
    }

    // Index 0 is the input side and 1 the output side in both arrays. Setting the combo index
    // fires the same handlers as a user's choice, which later tests rely on.
    void fill(const QString& input, const QString& output, int inputFormat, int outputFormat)
    {
        ui->txbFolderForImages[0]->setText(input);
        ui->txbFolderForImages[1]->setText(output);
        ui->cboFileFormat[0]->setCurrentIndex(inputFormat);
        ui->cboFileFormat[1]->setCurrentIndex(outputFormat);
    }

    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<ptgx::testing::MainWindowControls> ui;
};

// Collects every entry in order, including the placeholder at index 0, so whole lists can be
// compared at once.
QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

TEST_F(MainWindowTest, StartsInItsInitialState)
{
    EXPECT_EQ(window->windowTitle(), "Pantoglyph 5.97");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(ptgx::StartupCompleted());
    EXPECT_EQ(Items(ui->cboFileFormat[0]),
        QStringList({"Select", "BMP", "PNG", "JPG", "GIF", "WEBP", "AVIF", "TIFF", "HEIC"}));
    EXPECT_EQ(
        Items(ui->cboFileFormat[1]), QStringList({"Select", "BMP", "PNG", "JPG", "WEBP", "AVIF", "TIFF"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ui->cboFileFormat[i]->currentIndex(), 0);
        EXPECT_TRUE(ui->txbFolderForImages[i]->text().isEmpty());
    }
    EXPECT_TRUE(window->reportIsEmpty());
    // Typing into the report must leave it empty, so the report widget takes no keyboard input.
    QTest::keyClicks(ui->txbReport, "typed");
    EXPECT_TRUE(window->reportIsEmpty()) << "the report cannot be typed into";
    // Either the requested font or the font the platform actually resolved must be fixed pitch,
    // because the platform may substitute a different face.
    EXPECT_TRUE(ui->txbReport->font().fixedPitch() || QFontInfo(ui->txbReport->font()).fixedPitch());
    EXPECT_TRUE(ui->chkWarnOnOverwrite->isChecked());
    EXPECT_FALSE(ui->chkViewMultipleInBrowser->isChecked());
    EXPECT_FALSE(ui->chkLargeWindow->isChecked());
    EXPECT_EQ(ui->txbQuality->text(), "80");
    EXPECT_EQ(ui->txbQuality->maxLength(), 3);
    EXPECT_FALSE(ui->txbQuality->isVisible());
    EXPECT_FALSE(ui->lblQuality->isVisible());
    EXPECT_FALSE(ui->cmdStop->isVisible());
    EXPECT_FALSE(ui->lblConvertingFile->isVisible());
    EXPECT_FALSE(ui->prgConverting->isVisible());
    for (QWidget* w : {static_cast<QWidget*>(ui->cmdConvertFiles), static_cast<QWidget*>(ui->cmdSaveState[0]),
             static_cast<QWidget*>(ui->cmdSaveState[1])})
        EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(ui->lblOnlineDocumentation->isVisible());
    EXPECT_EQ(window->focusWidget(), ui->cmdConvertSingleFile);
    EXPECT_EQ(QDir::currentPath(), "/");
    EXPECT_EQ(ui->cmdSaveState[1]->text(), "&Restore state");
    EXPECT_EQ(ui->cmdClearFolderForImages[2]->text(), "Clear re&port window");
    EXPECT_EQ(ui->txbQuality->text(), "80");
    EXPECT_TRUE(ui->chkWarnOnOverwrite->isChecked());
    EXPECT_FALSE(ui->chkViewMultipleInBrowser->isChecked());
}

// The window is 9465 twips wide, and every control is placed from twips through the same scale.
TEST_F(MainWindowTest, ControlsStandAtTheirScaledTwipsPositions)
{
    EXPECT_GE(window->scale().factor(), 1.0);
    EXPECT_EQ(window->width(), window->scale().px(9465));
    EXPECT_EQ(ui->cmdConvertSingleFile->geometry(), at(105, 105, 2430, 360));
    EXPECT_EQ(ui->lblTopLine->geometry(), at(2625, 160, 6630, 300));
    EXPECT_EQ(ui->txbFolderForImages[1]->geometry(), at(2625, 945, 6000, 360));
    EXPECT_EQ(ui->chkWarnOnOverwrite->geometry(), at(105, 1785, 3480, 330));
    EXPECT_EQ(ui->txbQuality->geometry(), at(8700, 1440, 645, 315));
    EXPECT_EQ(ui->cmdQuit->geometry(), at(1155, 3360, 855, 360));
    // The progress line covers the top row up to the Stop button.
    EXPECT_EQ(ui->lblConvertingFile->geometry(), at(105, 105, 9465 - 645 - 300, 360));
}

TEST_F(MainWindowTest, EveryCaptionFitsItsControl)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The converting-file label is skipped because its text is only set by setConvertingFile
        // during a run.
        if (qobject_cast<QLabel*>(w) == ui->lblConvertingFile)
            continue;
        const int needed = ptgx::NeededWidth(w);
        EXPECT_LE(needed, w->width()) << w->objectName().toStdString();
    }
}

// Run again with QT_SCALE_FACTOR=2, where the screen is too small for the window at
// its natural size (see CMakeLists.txt).
TEST_F(MainWindowTest, TheWindowStaysWithinTheScreenInBothSizes)
{
    const QRect available = window->screen()->availableGeometry();
    // Going small, large and then small again also checks that shrinking back keeps the frame on
    // the screen.
    for (const bool large : {false, true, false}) {
        ui->chkLargeWindow->setChecked(large);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << (large ? "large: " : "small: ") << frame.width() << 'x' << frame.height() << " on "
            << available.width() << 'x' << available.height();
    }
}

TEST_F(MainWindowTest, FocusRuleTakesTheFirstBranchThatApplies)
{
    struct Case {
        const char* what;
        QString input, output;
        int inputFormat, outputFormat;
        bool convertEnabled;
        QWidget* expected;
    };
    // Cases follow the rule's branch order, so each row leaves earlier conditions met. An empty
    // input folder wins even when everything else is filled. With all four given but Convert Files
    // disabled, focus falls back to the single-file button.
    const Case cases[] = {
        {"no input folder", "", "/out/", 1, 1, true, ui->cmdConvertSingleFile},
        {"no output folder", "/in/", "", 1, 1, true, ui->cmdFolderForImages[1]},
        {"no input format", "/in/", "/out/", 0, 1, true, ui->cmdFolderForImages[0]},
        {"no output format", "/in/", "/out/", 1, 0, true, ui->cmdFolderForImages[1]},
        {"all given", "/in/", "/out/", 1, 3, true, ui->cmdConvertFiles},
        {"all given, convert disabled", "/in/", "/out/", 1, 3, false, ui->cmdConvertSingleFile},
    };
    for (const Case& c : cases) {
        fill(c.input, c.output, c.inputFormat, c.outputFormat);
        ui->cmdConvertFiles->setEnabled(c.convertEnabled);
        // Focus is parked on Quit before each call, so a focus left over from the previous case
        // cannot pass as the result.
        ui->cmdQuit->setFocus();
        window->SetFocusToNextStep();
        EXPECT_EQ(window->focusWidget(), c.expected) << c.what;
    }
}

TEST_F(MainWindowTest, QualityShownExactlyWhileTheOutputTakesOne)
{
    struct Case {
        int list, position;
        bool shown;
    };
    // Output 1 BMP, 2 PNG, 3 JPG, 4 WEBP, 5 AVIF, 6 TIFF; the input list never shows it.
    for (const Case& c : {Case {1, 3, true}, Case {1, 1, false}, Case {1, 3, true}, Case {1, 2, false},
             Case {1, 4, true}, Case {1, 6, false}, Case {1, 5, true}, Case {1, 3, true},
             Case {1, 0, false}, Case {0, 3, false}, Case {0, 5, false}, Case {0, 8, false}}) {
        // Only output positions 3, 4 and 5 show the quality row; any input choice hides nothing.
        // The value stays 80 through every switch.
        ui->cboFileFormat[c.list]->setCurrentIndex(c.position);
        EXPECT_EQ(ui->lblQuality->isVisible(), c.shown) << c.list << " " << c.position;
        EXPECT_EQ(ui->txbQuality->isVisible(), c.shown) << c.list << " " << c.position;
        EXPECT_EQ(ui->txbQuality->text(), "80");
    }
    ui->cboFileFormat[1]->setCurrentIndex(5);
    // The box's accessible name follows the chosen output format, so a screen reader announces
    // which format the quality applies to.
    EXPECT_EQ(ui->txbQuality->accessibleName(), "AVIF quality");
    ui->cboFileFormat[1]->setCurrentIndex(3);
    EXPECT_EQ(ui->txbQuality->accessibleName(), "JPG quality");
}

TEST_F(MainWindowTest, FocusRuleDoesNothingWhileHidden)
{
    // While the window is hidden the focus rule must leave focus where it was.
    window->hide();
    ui->cmdQuit->setFocus();
    window->SetFocusToNextStep();
    EXPECT_EQ(window->focusWidget(), ui->cmdQuit);
}

TEST_F(MainWindowTest, ChoosingAFormatOrOptionFocusesConvertFiles)
{
    ui->cmdQuit->setFocus();
    // Picking a format or ticking an option moves focus straight to Convert Files, whatever had
    // focus before.
    ui->cboFileFormat[0]->setCurrentIndex(2);
    EXPECT_EQ(window->focusWidget(), ui->cmdConvertFiles);
    ui->cmdQuit->setFocus();
    QTest::mouseClick(ui->chkViewMultipleInBrowser, Qt::LeftButton);
    EXPECT_EQ(window->focusWidget(), ui->cmdConvertFiles);
}

TEST_F(MainWindowTest, BothWindowSizesMoveTheBottomRow)
{
    const QRect available = window->screen()->availableGeometry();
    // The bottom row sits 760 twips above the window's bottom edge; for the small height 4975 that
    // gives y = 4215, which the check below confirms. The height in twips includes the frame, so
    // the client height is h − kFrameHeight.
    const auto expectBottomRow = [&](int h) {
        const int y = h - 760;
        EXPECT_EQ(window->windowHeightTwips(), h);
        EXPECT_EQ(window->height(), window->scale().px(h - frmMain::kFrameHeight));
        EXPECT_EQ(ui->cmdClearFolderForImages[2]->geometry(), at(2100, y, 2000, 285));
        EXPECT_EQ(ui->cmdCopyToClipboard->geometry(), at(7350, y, 2000, 285));
        EXPECT_EQ(ui->txbReport->geometry(), at(2100, 2110, 7260, h - 3000));
        // Centred in the gap between the two buttons: 4100 + (3250 - 2745) / 2, rounded.
        EXPECT_EQ(ui->lblOnlineDocumentation->geometry(), at(4353, y + 30, 2745, 285));
        EXPECT_EQ(ui->lblCopyrightNotice->geometry(), at(105, 3885, 1905, 285)) << "does not move";
        EXPECT_EQ(window->width(), window->scale().px(9465)) << "the width never changes";
    };

    expectBottomRow(4975);
    EXPECT_EQ(ui->cmdClearFolderForImages[2]->y(), window->scale().px(4215));
    const int left = window->x();

    ui->chkLargeWindow->click();
    // The large height is 0.9 of the available height in twips, rounded, but never less than 4975.
    // For example, 6000 twips available gives 5400.
    const int large = static_cast<int>(std::lround(0.9 * window->scale().twips(available.height())));
    expectBottomRow(std::max(4975, large));
    // The large window stands 300 twips below the top of the available area, and its left edge
    // does not move.
    EXPECT_EQ(window->y(), available.top() + window->scale().px(300));
    EXPECT_EQ(window->x(), left);

    ui->chkLargeWindow->click();
    expectBottomRow(4975);
    // Back at the small size, the window is centred vertically in the available area: top +
    // (available height − px(4975)) / 2.
    EXPECT_EQ(window->y(), available.top() + (available.height() - window->scale().px(4975)) / 2);
    EXPECT_EQ(window->x(), left);
}

TEST_F(MainWindowTest, ReportKeepsCrLfAndShowsLines)
{
    window->appendReport("photo.bmp -> photo.jpg [OK]\r\n");
    window->appendReport("*** Read error\r\nsecond line\r\n");
    // reportText keeps the CR LF pairs exactly as appended, while the widget shows bare line
    // feeds.
    EXPECT_EQ(window->reportText(), "photo.bmp -> photo.jpg [OK]\r\n*** Read error\r\nsecond line\r\n");
    EXPECT_EQ(ui->txbReport->text(), "photo.bmp -> photo.jpg [OK]\n*** Read error\nsecond line\n");
    EXPECT_FALSE(window->reportIsEmpty());
    // The third clear button empties the report, both the held text and the widget.
    ui->cmdClearFolderForImages[2]->click();
    EXPECT_TRUE(window->reportIsEmpty());
    EXPECT_TRUE(ui->txbReport->text().isEmpty());
}

TEST_F(MainWindowTest, ReportShowsItsEndAfterNewText)
{
    const auto appendLines = [this](int from, int to) {
        for (int i = from; i < to; ++i)
            window->appendReport(QStringLiteral("p%1.bmp -> p%1.png [OK]\r\n").arg(i));
        (void)window->reportText(); // shows what is held
    };
    QScrollBar* bar = ui->txbReport->verticalScrollBar();
    appendLines(0, 60);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolling away from the end does not stop the report from jumping back to its last line when
    // new text arrives.
    bar->setValue(3);
    appendLines(60, 120);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The first visible line plus one page equals the line count, so the last line stands at the
    // bottom of the view.
    EXPECT_EQ(ui->txbReport->firstVisibleLine() + bar->pageStep(), ui->txbReport->lineCount());
}

TEST_F(MainWindowTest, ClearButtonsEmptyTheirBox)
{
    fill("/in/", "/out/", 1, 1);
    window->appendReport("line\r\n");
    // Clearing the output folder sends focus to its Browse button, as the "no output folder"
    // branch does. Clearing the input folder goes to the single-file button through the first
    // branch. The report is left as it was.
    ui->cmdClearFolderForImages[1]->click();
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), "/in/");
    EXPECT_EQ(ui->txbFolderForImages[1]->text(), "");
    EXPECT_EQ(window->focusWidget(), ui->cmdFolderForImages[1]);
    ui->cmdClearFolderForImages[0]->click();
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), "");
    EXPECT_EQ(window->focusWidget(), ui->cmdConvertSingleFile);
    EXPECT_FALSE(window->reportIsEmpty());
}

TEST_F(MainWindowTest, CopyToClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("earlier");
    ui->cmdCopyToClipboard->click();
    // An empty report leaves the clipboard untouched. A filled one replaces the clipboard text
    // with the report text, CR LF included, and focus then goes to the single-file button.
    EXPECT_EQ(clipboard->text(), "earlier") << "an empty report leaves the clipboard alone";

    window->appendReport("a.bmp -> a.png [OK]\r\nNumber of BMP files converted: 1 (of 1 input)\r\n");
    ui->cmdCopyToClipboard->click();
    EXPECT_EQ(clipboard->text(), window->reportText());
    EXPECT_EQ(window->focusWidget(), ui->cmdConvertSingleFile);
}

TEST_F(MainWindowTest, CopyrightDoubleClickShowsTheBuildStamp)
{
    QTest::mouseDClick(ui->lblCopyrightNotice, Qt::LeftButton);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "70426");
    EXPECT_EQ(prompts.messages[0].title, "");
    EXPECT_EQ(prompts.messages[0].icon, ptgx::MessageIcon::None);
}

TEST_F(MainWindowTest, LinkLabelsOpenTheirAddresses)
{
    QTest::mouseClick(ui->lblOrrindale, Qt::LeftButton);
    QTest::mouseClick(ui->lblOnlineDocumentation, Qt::LeftButton);
    // Each label click hands the launcher one address, in click order, and shows no message while
    // the launcher succeeds.
    EXPECT_EQ(launcher.opened,
        QStringList({"https://pantoglyph.example.org/", "https://pantoglyph.example.org/ptgx/ptgx.htm"}));
    EXPECT_TRUE(prompts.messages.empty());

    // When the launcher fails, one exclamation message appears. The folders stay filled, and the
    // focus rule then picks Convert Files because all four fields are given.
    launcher.succeed = false;
    fill("/in/", "/out/", 1, 2);
    QTest::mouseClick(ui->lblOnlineDocumentation, Qt::LeftButton);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, "Cannot launch web browser");
    EXPECT_EQ(prompts.messages[0].icon, ptgx::MessageIcon::Exclamation);
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), "/in/") << "the window keeps its state";
    EXPECT_EQ(window->focusWidget(), ui->cmdConvertFiles);
}

TEST_F(MainWindowTest, F1OpensHelpOnlyFromTheListedButtons)
{
    struct Case {
        QWidget* widget;
        Qt::Key key;
        bool opens;
    };
    // Only the five listed buttons open help, and only with F1. Other widgets and other keys open
    // nothing.
    const Case cases[] = {
        {ui->cmdConvertSingleFile, Qt::Key_F1, true},
        {ui->cmdConvertFiles, Qt::Key_F1, true},
        {ui->cmdHelp, Qt::Key_F1, true},
        {ui->cmdList[0], Qt::Key_F1, true},
        {ui->cmdList[1], Qt::Key_F1, true},
        {ui->cmdHelp, Qt::Key_F2, false},
        {ui->txbFolderForImages[0], Qt::Key_F1, false},
        {ui->cmdQuit, Qt::Key_F1, false},
        {ui->cmdSaveState[0], Qt::Key_F1, false},
        {ui->cboFileFormat[1], Qt::Key_F1, false},
        {ui->txbReport, Qt::Key_F1, false},
    };
    for (const Case& c : cases) {
        // Help opens on key release, not on key press, so the press alone must leave no help
        // window.
        QTest::keyPress(c.widget, c.key);
        EXPECT_EQ(window->helpWindow() != nullptr, false) << "a key press alone opens nothing";
        QTest::keyRelease(c.widget, c.key);
        EXPECT_EQ(window->helpWindow() != nullptr, c.opens) << c.widget->objectName().toStdString();
        // The help window is deleted at the end of each case, because the next case expects none
        // after its key press.
        delete window->helpWindow();
    }
}

TEST_F(MainWindowTest, QuitClosesTheWindowAndHelp)
{
    ui->cmdHelp->click();
    ASSERT_TRUE(window->helpWindow());
    ASSERT_TRUE(window->helpWindow()->isVisible());
    // Quit hides the main window and closes help. Flushing deferred deletions runs the pending
    // deleteLater calls, after which the window reports no help window.
    ui->cmdQuit->click();
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->helpWindow(), nullptr);
}

TEST_F(MainWindowTest, RunSettingsRoundTripThroughTheControls)
{
    ptgx::RunSettings settings;
    settings.inputFolder = "/in/";
    settings.outputFolder = "/out/";
    settings.inputFormat = ptgx::ImageFormat::Gif;
    settings.outputFormat = ptgx::ImageFormat::Jpg;
    ui->chkWarnOnOverwrite->setChecked(false);
    ui->chkViewMultipleInBrowser->setChecked(true);
    // showRunSettings fills in the folders and formats only. The JPG output also makes the quality
    // row appear.
    window->showRunSettings(settings);
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), "/in/");
    EXPECT_EQ(ui->cboFileFormat[0]->currentText(), "GIF");
    EXPECT_TRUE(ui->txbQuality->isVisible());
    // Showing a run's folders and formats leaves the check boxes as the user set them.
    EXPECT_FALSE(ui->chkWarnOnOverwrite->isChecked());
    EXPECT_TRUE(ui->chkViewMultipleInBrowser->isChecked());

    ui->txbFolderForImages[1]->setText("/other/");
    // settingsFromControls reads the widgets as they stand now, so an edit made after
    // showRunSettings, such as "/other/", is returned, along with both check boxes.
    const ptgx::RunSettings read = window->settingsFromControls();
    EXPECT_EQ(read.inputFolder, "/in/");
    EXPECT_EQ(read.outputFolder, "/other/");
    EXPECT_EQ(read.inputFormat, ptgx::ImageFormat::Gif);
    EXPECT_EQ(read.outputFormat, ptgx::ImageFormat::Jpg);
    EXPECT_FALSE(read.warnOnOverwrite);
    EXPECT_TRUE(read.viewInBrowser);
}

TEST_F(MainWindowTest, ConvertingFileLineAndProgress)
{
    window->setConvertingFile("Converting file photo.bmp", true);
    EXPECT_TRUE(ui->lblConvertingFile->isVisible());
    EXPECT_EQ(ui->lblConvertingFile->text(), "Converting file photo.bmp");
    // The progress bar appears beside the label, whose right edge must stay left of the bar.
    // Hiding the line with an empty text and false hides both.
    window->setProgress(3, 10);
    EXPECT_TRUE(ui->prgConverting->isVisible());
    EXPECT_LT(ui->lblConvertingFile->geometry().right(), ui->prgConverting->geometry().left());
    window->setConvertingFile("", false);
    EXPECT_FALSE(ui->lblConvertingFile->isVisible());
    EXPECT_FALSE(ui->prgConverting->isVisible());
}

} // namespace

namespace {

TEST(StartUp, MissingProgramTextShowsItsMessageAndOpensNoWindow)
{
    QTemporaryDir emptyFolder;
    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    // The temporary folder has no program text file, so no window is made and one message with a
    // Stop icon names the path expected inside that folder.
    const auto window = ptgx::StartPantoglyph(prompts, launcher, emptyFolder.path());
    EXPECT_EQ(window, nullptr);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
        "Cannot open file containing program text.\r\n" + emptyFolder.path() + "/ptgx_text.dat");
    EXPECT_EQ(prompts.messages[0].icon, ptgx::MessageIcon::Stop);
    EXPECT_EQ(prompts.messages[0].title, "");
    // No top-level widget may be a frmMain, which shows the window was never built rather than
    // built and then hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmMain*>(w)) << "no main window was made";
}

TEST(StartUp, ProgramTextBesideTheProgramOpensTheWindow)
{
    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    // Passing the folder that holds the program text file yields a visible main window with no
    // message shown.
    const auto window =
        ptgx::StartPantoglyph(prompts, launcher, QFileInfo(PTGX_PROGRAM_TEXT_FILE).absolutePath());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Pantoglyph 5.97");
}

} // namespace
