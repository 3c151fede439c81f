// The main window's keyboard, mouse and outside input, driven through its real widgets on
// the offscreen platform: the focus after leaving a folder box, Enter on buttons, names
// shown as text, the single-file dialog's folder, drops and start arguments.
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "app/start_arguments.h"
#include "app/window_run_host.h"
#include "help/frmHelp.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "ptgx_textstore.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using ptgx::testing::RecordingLauncher;
using ptgx::testing::ScriptedPrompts;

// Each test gets a started main window wired to scripted prompts and a recording launcher, a
// temporary folder holding empty in/ and out/, and MainWindowControls for reaching its widgets.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program text file must load (a positive count) before the window is built; otherwise
        // the fixture stops here.
        ASSERT_GT(ptgx_lt(PTGX_PROGRAM_TEXT_FILE, 0), 0);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("in")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
        // prompts and launcher are declared before window, so they are destroyed after it.
        window = std::make_unique<frmMain>(prompts, launcher);
        window->startUp();
        ui = std::make_unique<ptgx::testing::MainWindowControls>(*window);
        window->activateWindow();
        // Key clicks go to window->focusWidget(), which only means something once the window is
        // the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // No trailing "/": the tests add one where they expect the window's folder check to have added
    // it.
    QString folder(const char* name) const { return dir.path() + u'/' + QLatin1String(name); }

    // A small real image the engine converts.
    QString image(const char* name) const
    {
        // Always saved as PNG, whatever the name says; EXPECT rather than ASSERT, as an ASSERT
        // cannot stand in a function that returns a value.
        const QString path = folder(name);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    std::unique_ptr<frmMain> window;
    std::unique_ptr<ptgx::testing::MainWindowControls> ui;
};

// --- The folder-box check and where the focus goes -----------------------------------

TEST_F(WindowInputTest, TypingAfterAClickGoesWhereTheUserClicked)
{
    ui->txbFolderForImages[0]->setFocus(Qt::TabFocusReason);
    // Typed without the closing "/", so the check on leaving the box has something to change.
    QTest::keyClicks(window->focusWidget(), folder("in"));
    QTest::mouseClick(ui->txbFolderForImages[1], Qt::LeftButton);
    // The check ran on the box that was left...
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), folder("in") + u'/');
    EXPECT_TRUE(prompts.messages.empty());
    // ...and the typing that follows lands in the box that was clicked.
    ASSERT_EQ(window->focusWidget(), ui->txbFolderForImages[1]);
    // The leading blank is a Space: in the box it is text, while on a folder button it would press
    // it and ask for a folder, which the last check would catch.
    QTest::keyClicks(window->focusWidget(), QStringLiteral(" ") + folder("out"));
    EXPECT_EQ(ui->txbFolderForImages[1]->text(), QStringLiteral(" ") + folder("out"));
    EXPECT_TRUE(prompts.folderPrompts.isEmpty()) << "a blank must not press a folder button";
}

TEST_F(WindowInputTest, LeavingAFolderBoxWithEnterMovesTheFocusToTheNextStep)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        ui->txbFolderForImages[0]->clear();
        ui->txbFolderForImages[1]->clear();
        ui->txbFolderForImages[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(window->focusWidget(), folder("in"));
        // Keypad Enter arrives with KeypadModifier, as the keypad sends it.
        QTest::keyClick(
            window->focusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(ui->txbFolderForImages[0]->text(), folder("in") + u'/');
        // Once the input folder is accepted, the next step is the output folder's button.
        EXPECT_EQ(window->focusWidget(), ui->cmdFolderForImages[1]);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(WindowInputTest, TabAndShiftTabLeaveAFolderBoxForItsNeighboursAfterTheCheck)
{
    // Tab moves from a folder box to its clear button, Shift+Tab to its folder button, both with
    // the boxes empty and with them filled.
    struct Case {
        const char* what;
        int box;
        Qt::KeyboardModifiers modifiers;
        QWidget* expected;
    };
    const Case cases[] = {
        {"Tab from the input box", 0, Qt::NoModifier, ui->cmdClearFolderForImages[0]},
        {"Shift+Tab from the input box", 0, Qt::ShiftModifier, ui->cmdFolderForImages[0]},
        {"Tab from the output box", 1, Qt::NoModifier, ui->cmdClearFolderForImages[1]},
        {"Shift+Tab from the output box", 1, Qt::ShiftModifier, ui->cmdFolderForImages[1]},
    };
    // Filled with folders that exist but lack the "/", so the check visibly rewrites the box that
    // was left.
    for (const bool filled : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (filled ? ", both boxes filled" : ", both boxes empty"));
            ui->txbFolderForImages[0]->setText(filled ? folder("in") : QString());
            ui->txbFolderForImages[1]->setText(filled ? folder("out") : QString());
            ui->txbFolderForImages[c.box]->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab, c.modifiers);
            EXPECT_EQ(window->focusWidget(), c.expected) << window->focusWidget()->objectName().toStdString();
            // The check still ran on the box that was left.
            if (filled) {
                EXPECT_EQ(ui->txbFolderForImages[c.box]->text(), folder(c.box == 0 ? "in" : "out") + u'/');
            }
        }
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// The names of the controls the focus visits, for a readable failure.
std::string FocusWalkNames(const std::vector<QWidget*>& walk)
{
    // A null entry stands for a moment when no widget held the focus.
    std::string names;
    for (const QWidget* w : walk)
        names += (w ? w->objectName().toStdString() : std::string("(none)")) + ' ';
    return names;
}

TEST_F(WindowInputTest, TabAndShiftTabWalkEveryControlInLayoutOrder)
{
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "folders and formats chosen" : "a new window");
        ui->txbFolderForImages[0]->setText(filled ? folder("in") + u'/' : QString());
        ui->txbFolderForImages[1]->setText(filled ? folder("out") + u'/' : QString());
        window->selectFormatPosition(0, filled ? 2 : 0);
        // JPG shows the quality box, which joins the walk right after the output List button.
        window->selectFormatPosition(1, filled ? 3 : 0); // JPG shows the quality box
        std::vector<QWidget*> expected {ui->cmdConvertSingleFile, ui->cmdFolderForImages[0],
            ui->txbFolderForImages[0], ui->cmdClearFolderForImages[0], ui->cmdFolderForImages[1],
            ui->txbFolderForImages[1], ui->cmdClearFolderForImages[1], ui->cboFileFormat[0], ui->cmdList[0],
            ui->cboFileFormat[1], ui->cmdList[1]};
        if (filled)
            expected.push_back(ui->txbQuality);
        // The remaining controls in order, including the two link labels, which take the focus.
        for (QWidget* w : std::initializer_list<QWidget*> {ui->chkWarnOnOverwrite,
                 ui->chkViewMultipleInBrowser, ui->chkLargeWindow, ui->cmdConvertFiles, ui->txbReport,
                 ui->cmdSaveState[0], ui->cmdSaveState[1], ui->cmdHelp, ui->cmdQuit, ui->lblOrrindale,
                 ui->cmdClearFolderForImages[2], ui->lblOnlineDocumentation, ui->cmdCopyToClipboard})
            expected.push_back(w);

        ui->cmdConvertSingleFile->setFocus(Qt::OtherFocusReason);
        std::vector<QWidget*> forward;
        // The focus is recorded before each Tab, so forward[i] is the i-th control visited; after
        // as many Tabs as controls it must be back at the start.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            forward.push_back(window->focusWidget());
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(forward, expected) << "Tab visits: " << FocusWalkNames(forward);
        EXPECT_EQ(window->focusWidget(), ui->cmdConvertSingleFile) << "Tab goes round";

        std::vector<QWidget*> backward;
        // Recorded after each Shift+Tab: from the first control the steps land on the last, then
        // the one before, and so on, so the reversed list must equal expected.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            backward.push_back(window->focusWidget());
        }
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, expected) << "Shift+Tab visits (reversed): " << FocusWalkNames(backward);
        EXPECT_TRUE(prompts.messages.empty());
    }
}

TEST_F(WindowInputTest, ArrowKeysWalkAFormatListAndTheFocusWaitsForTheChoice)
{
    QComboBox* list = ui->cboFileFormat[1];
    list->setFocus(Qt::TabFocusReason);
    // From the first entry three steps reach JPG at position 3; the list's value changes on each
    // step, not only when Enter is pressed.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentText(), "JPG");
    EXPECT_EQ(window->focusWidget(), list) << "a step is not yet a choice";
    EXPECT_TRUE(ui->txbQuality->isVisibleTo(window.get())) << "the list's handler ran on the step";
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentText(), "PNG");
    EXPECT_FALSE(ui->txbQuality->isVisibleTo(window.get()));
    // End jumps to the last entry and a letter jumps to the entry starting with it, both still
    // without moving the focus.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentText(), "TIFF"); // the last entry
    QTest::keyClick(list, Qt::Key_B); // type-ahead
    EXPECT_EQ(list->currentText(), "BMP");
    EXPECT_EQ(window->focusWidget(), list);
    // Enter makes the choice: the focus moves on to the next step.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), ui->cmdConvertFiles);
    EXPECT_EQ(list->currentText(), "BMP");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(WindowInputTest, AChoiceFromTheOpenListMovesTheFocusOn)
{
    QComboBox* list = ui->cboFileFormat[0];
    list->setFocus(Qt::TabFocusReason);
    list->showPopup();
    QAbstractItemView* view = list->view();
    // The open list is a window of its own, so keys go to its view once that window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), 0) << "moving in the open list chooses nothing yet";
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(list->currentText(), "PNG");
    // Waits, since the focus moves on only after the open list has closed.
    QTRY_COMPARE(window->focusWidget(), static_cast<QWidget*>(ui->cmdConvertFiles));
}

TEST_F(WindowInputTest, AClickAwayFromAMissingFolderShowsTheMessageAndKeepsTheClick)
{
    ui->txbFolderForImages[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(window->focusWidget(), folder("nowhere"));
    QTest::mouseClick(ui->txbFolderForImages[1], Qt::LeftButton);
    // The missing folder gives exactly one message, yet the focus still goes to the box that was
    // clicked.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Input images folder not found!");
    EXPECT_EQ(window->focusWidget(), ui->txbFolderForImages[1]);
}

// Alt+letter starts an action without moving the focus out of the box typed into, so the
// box is never left: its check runs first all the same. Typed without the closing "/",
// the output folder would otherwise be a prefix (out/ stays empty, outa.bmp beside it),
// and the input folder a missing file ("File not found: .../ina.png").
TEST_F(WindowInputTest, AnActionStartedFromAFolderBoxChecksTheBoxFirst)
{
    // Each case types one box without "/" and leaves the other filled with a folder ending in "/";
    // Alt+C, Alt+L and Alt+S start their actions without the typed box losing the focus.
    struct Case {
        const char* what;
        int box; // the box typed into, the other one filled and checked
        Qt::Key altKey;
        const char* expectedLine; // in the report
    };
    const Case cases[] = {
        {"Alt+C from the output box", 1, Qt::Key_C, "a.png -> a.bmp [OK]"},
        {"Alt+C from the input box", 0, Qt::Key_C, "a.png -> a.bmp [OK]"},
        {"Alt+L from the input box", 0, Qt::Key_L, "a.png  "},
        {"Alt+S from the output box", 1, Qt::Key_S, "Number of BMP files in the output folder: 1"},
    };
    // One PNG input converted to BMP, so out/a.bmp appears once the output folder is taken right.
    image("in/a.png");
    window->selectFormatPosition(0, 2); // PNG
    window->selectFormatPosition(1, 1); // BMP
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed each round, so the check that it is absent covers this round alone.
        QFile::remove(folder("outa.bmp"));
        window->cmdClearFolderForImages_Click(2);
        prompts.messages.clear();
        // Up to four Yes answers queued for the questions the action asks.
        prompts.messageAnswers.assign(4, ptgx::MessageAnswer::Yes);
        ui->txbFolderForImages[1 - c.box]->setText(folder(c.box == 0 ? "out" : "in") + u'/');
        ui->txbFolderForImages[c.box]->clear();
        ui->txbFolderForImages[c.box]->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(ui->txbFolderForImages[c.box], folder(c.box == 0 ? "in" : "out"));
        QTest::keyClick(window->focusWidget(), c.altKey, Qt::AltModifier);
        // The action's line may reach the report only after the key click returns, hence the
        // retrying check.
        QTRY_VERIFY(window->reportText().contains(QLatin1String(c.expectedLine)));
        EXPECT_EQ(ui->txbFolderForImages[c.box]->text(), folder(c.box == 0 ? "in" : "out") + u'/');
        // "outa.bmp" is what the unslashed output folder joined with the file name would give.
        EXPECT_FALSE(QFile::exists(folder("outa.bmp")));
        for (const auto& message : prompts.messages)
            EXPECT_NE(message.title, "Error") << message.text.toStdString();
    }
    // Checked after all rounds: the conversions landed inside out/.
    EXPECT_TRUE(QFile::exists(folder("out/a.bmp")));
}

// The listing's rules move no focus: it stays on the List button pressed, never on the
// control after Stop (the overwrite warning, which the next Space would untick).
TEST_F(WindowInputTest, TheFocusStaysOnTheListButtonAfterAListing)
{
    image("in/a.png");
    // One PNG in each folder, with both formats PNG, so each listing has exactly one file to show.
    image("out/b.png");
    window->selectFormatPosition(0, 2); // PNG
    window->selectFormatPosition(1, 2); // PNG
    ui->txbFolderForImages[0]->setText(folder("in") + u'/');
    ui->txbFolderForImages[1]->setText(folder("out") + u'/');
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        ui->cmdList[index]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ui->cmdList[index], Qt::Key_Space);
        QTRY_VERIFY(window->reportText().contains(index == 0 ? "a.png  " : "b.png  "));
        // The listing has finished once Stop is hidden; only then is the focus checked.
        QTRY_VERIFY(!ui->cmdStop->isVisible());
        EXPECT_EQ(window->focusWidget(), ui->cmdList[index]) << window->focusWidget()->objectName().toStdString();
        // Still ticked: a Space that went to the overwrite warning would have unticked it.
        EXPECT_TRUE(ui->chkWarnOnOverwrite->isChecked());
    }
}

// --- Enter on a button ------------------------------------------------------------------

TEST_F(WindowInputTest, ReturnAndKeypadEnterPressTheFocusedButtonOfTheMainWindow)
{
    for (const auto& [key, modifiers] :
        {std::pair {Qt::Key_Return, Qt::NoModifier}, std::pair {Qt::Key_Enter, Qt::KeypadModifier}}) {
        // The output box is refilled each round so the clear button has something to empty.
        ui->txbFolderForImages[1]->setText(folder("out"));
        ui->cmdClearFolderForImages[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window->focusWidget(), key, modifiers);
        EXPECT_TRUE(ui->txbFolderForImages[1]->text().isEmpty()) << key;
    }
    // The focus rule's button: Enter opens the single-file command's file dialog.
    window->SetFocusToNextStep();
    ASSERT_EQ(window->focusWidget(), ui->cmdConvertSingleFile);
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    // fileDialogTitles records the title of each file dialog the window asks for.
    EXPECT_EQ(prompts.fileDialogTitles, QStringList {QStringLiteral("Specify file to be converted")});
}

TEST_F(WindowInputTest, ReturnAndKeypadEnterPressCloseInTheHelpWindow)
{
    for (const auto& [key, modifiers] :
        {std::pair {Qt::Key_Return, Qt::NoModifier}, std::pair {Qt::Key_Enter, Qt::KeypadModifier}}) {
        // Opened again each round, as the previous round's key closed it.
        window->openHelp();
        ptgx::frmHelp* help = window->helpWindow();
        ASSERT_TRUE(help && help->isVisible());
        help->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        // Close holds the focus when the help window comes up, so Enter presses it.
        ASSERT_EQ(help->focusWidget(), help->cmdClose);
        QTest::keyClick(help->cmdClose, key, modifiers);
        EXPECT_FALSE(help->isVisible()) << key;
    }
}

// --- Alt+letter, names for screen readers, the links ------------------------------------

TEST_F(WindowInputTest, EveryButtonCheckBoxAndCaptionHasItsOwnAltLetter)
{
    std::map<QString, std::string> owners;
    // Each Alt key is recorded with the first control that claims it; emplace refuses a second
    // claim, and the failure names both owners.
    const auto claim = [&owners](const QString& caption, const std::string& owner) {
        // QKeySequence::mnemonic gives the Alt+letter marked by "&" in the caption, or an empty
        // sequence when there is none.
        const QKeySequence letter = QKeySequence::mnemonic(caption);
        EXPECT_FALSE(letter.isEmpty()) << owner << " has no Alt letter in " << caption.toStdString();
        const QString key = letter.toString();
        EXPECT_TRUE(owners.emplace(key, owner).second)
            << key.toStdString() << " is used by " << owner << " and " << owners[key];
    };
    // findChildren finds hidden buttons too, such as Stop, so their letters must not clash either.
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        claim(b->text(), b->objectName().toStdString());
    for (const QLabel* l : {ui->lblFileFormat[0], ui->lblFileFormat[1], ui->lblQuality})
        claim(l->text(), l->objectName().toStdString());
    // A label's Alt letter moves the focus to its buddy, so the buddies must be these controls.
    EXPECT_EQ(ui->lblFileFormat[0]->buddy(), ui->cboFileFormat[0]);
    EXPECT_EQ(ui->lblFileFormat[1]->buddy(), ui->cboFileFormat[1]);
    EXPECT_EQ(ui->lblQuality->buddy(), ui->txbQuality);
}

TEST_F(WindowInputTest, AltLettersReachTheirControls)
{
    // JPG makes the quality box visible, so Alt+Y has a control to reach.
    window->selectFormatPosition(1, 3); // JPG: the quality box is shown
    ui->txbFolderForImages[1]->setText(folder("out") + u'/');
    // Each press goes to wherever the previous one left the focus.
    const auto alt = [this](Qt::Key key) { QTest::keyClick(window->focusWidget(), key, Qt::AltModifier); };
    alt(Qt::Key_F);
    EXPECT_EQ(window->focusWidget(), ui->cboFileFormat[0]);
    alt(Qt::Key_U);
    EXPECT_EQ(window->focusWidget(), ui->cboFileFormat[1]);
    alt(Qt::Key_Y);
    EXPECT_EQ(window->focusWidget(), ui->txbQuality);
    alt(Qt::Key_B);
    // The box starts unticked, so one Alt+B ticks it.
    QTRY_VERIFY(ui->chkViewMultipleInBrowser->isChecked());
    alt(Qt::Key_A);
    // Alt+A clears the output box, filled above.
    QTRY_VERIFY(ui->txbFolderForImages[1]->text().isEmpty());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(WindowInputTest, ScreenReadersHearWhatEachBoxListAndBarIsFor)
{
    const std::pair<QWidget*, const char*> named[] = {
        {ui->txbFolderForImages[0], "Input images folder"},
        {ui->txbFolderForImages[1], "Output images folder"},
        {ui->cmdClearFolderForImages[0], "Clear input folder"},
        {ui->cmdClearFolderForImages[1], "Clear output folder"},
        {ui->cmdList[0], "List input folder"},
        {ui->cmdList[1], "List output folder"},
        {ui->cboFileFormat[0], "Input file format"},
        {ui->cboFileFormat[1], "Output file format"},
        {ui->txbQuality, "JPG quality"},
        {ui->txbReport, "Report"},
        {ui->prgConverting, "Conversion progress"},
        {ui->lblOrrindale, "Pantoglyph project"},
        {ui->lblOnlineDocumentation, "Online documentation"},
    };
    for (const auto& [widget, name] : named) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }
    // The entry shown is the list's value, its text and the selected item of its entries
    // (AT-SPI has no text value: readers take a list's value from its text or its item).
    for (int position : {3, 0, 1}) {
        ui->cboFileFormat[1]->setCurrentIndex(position);
        const QString shown = ui->cboFileFormat[1]->currentText();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(ui->cboFileFormat[1]);
        EXPECT_EQ(list->role(), QAccessible::ComboBox);
        EXPECT_EQ(list->text(QAccessible::Name), "Output file format");
        EXPECT_EQ(list->text(QAccessible::Value), shown);
        ASSERT_NE(list->textInterface(), nullptr);
        EXPECT_EQ(list->textInterface()->text(0, -1), shown);
        QStringList selected;
        // The list's first child holds its entries; exactly one of them is selected, the one
        // shown.
        QAccessibleInterface* entries = list->child(0);
        ASSERT_NE(entries, nullptr);
        for (int i = 0; i < entries->childCount(); ++i) {
            if (QAccessibleInterface* entry = entries->child(i); entry && entry->state().selected)
                selected << entry->text(QAccessible::Name);
        }
        EXPECT_EQ(selected, QStringList {shown});
    }
    for (QLabel* link : {ui->lblOrrindale, ui->lblOnlineDocumentation}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
        EXPECT_EQ(accessible->role(), QAccessible::Link);
        EXPECT_TRUE(accessible->state().focusable);
        ASSERT_NE(accessible->actionInterface(), nullptr);
    }
    // The link's press action goes through the launcher, which records one opening.
    QAccessible::queryAccessibleInterface(ui->lblOnlineDocumentation)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(launcher.opened.size(), 1);
}

TEST_F(WindowInputTest, EnterAndSpaceOpenAFocusedLink)
{
    // Both keys on both links give four openings, in the order first link, second, first, second.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        for (QLabel* link : {ui->lblOrrindale, ui->lblOnlineDocumentation}) {
            link->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(window->focusWidget(), link);
            QTest::keyClick(link, key);
        }
    }
    ASSERT_EQ(launcher.opened.size(), 4);
    EXPECT_NE(launcher.opened[0], launcher.opened[1]) << "each link opens its own page";
    EXPECT_EQ(launcher.opened[0], launcher.opened[2]);
    EXPECT_EQ(launcher.opened[1], launcher.opened[3]);
}

// --- Names are text, not markup ---------------------------------------------------------

TEST_F(WindowInputTest, EveryLabelShowsItsTextAsPlainText)
{
    // Markup characters in a file name must show as they are.
    window->setConvertingFile(QStringLiteral("Converting <b>big & bold.jpg ..."), true);
    for (const QLabel* label : window->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    // The whole text comes back unchanged, tag and ampersand included.
    EXPECT_EQ(ui->lblConvertingFile->text(), "Converting <b>big & bold.jpg ...");
}

// --- The single-file command's file dialog ----------------------------------------------

TEST_F(WindowInputTest, TheSingleFileDialogOpensInTheInputFolder)
{
    ui->txbFolderForImages[0]->setText(folder("in") + u'/');
    window->cmdConvertSingleFile_Click();
    // fileDialogFolders records the folder each file dialog opens in: the input box's folder.
    EXPECT_EQ(prompts.fileDialogFolders, QStringList {folder("in") + u'/'});
}

// --- Drops ------------------------------------------------------------------------------

// Drags `path` over the window to `target` and drops it there; whether the window took it.
bool Drop(frmMain& window, QWidget* target, const QString& path)
{
    QMimeData data;
    // One local file URL, as a file manager drops it.
    data.setUrls({QUrl::fromLocalFile(path)});
    // The events go to the window itself at the target's centre in window coordinates, so the
    // window chooses the box by position.
    const QPoint at = target->mapTo(&window, target->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A refused enter ends the drag; move and drop are then never sent.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return move.isAccepted() && drop.isAccepted();
}

TEST_F(WindowInputTest, AFolderDroppedOnABoxOrItsButtonFillsThatBoxElsewhereTheInputBox)
{
    struct Case {
        const char* where;
        QWidget* target;
        int box;
    };
    // A drop on any other control, such as the report or Convert files, fills the input box.
    const Case cases[] = {
        {"input box", ui->txbFolderForImages[0], 0},
        {"input button", ui->cmdFolderForImages[0], 0},
        {"output box", ui->txbFolderForImages[1], 1},
        {"output button", ui->cmdFolderForImages[1], 1},
        {"report", ui->txbReport, 0},
        {"Convert files", ui->cmdConvertFiles, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Both boxes are emptied each round, so the other box staying empty shows that only one
        // was filled.
        for (QLineEdit* box : ui->txbFolderForImages)
            box->clear();
        ASSERT_TRUE(Drop(*window, c.target, folder("in")));
        // Retried, since the box may be filled after the drop event returns.
        QTRY_COMPARE(ui->txbFolderForImages[c.box]->text(), folder("in") + u'/');
        EXPECT_TRUE(ui->txbFolderForImages[1 - c.box]->text().isEmpty());
    }
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(prompts.folderPrompts.isEmpty());
}

TEST_F(WindowInputTest, AnImageFileDroppedOnTheWindowStartsTheSingleFileCommandForIt)
{
    // The photo lies in the temporary folder's root, so the BMP is written beside it and that
    // folder becomes the input box's, with "/".
    const QString photo = image("photo.png");
    ptgx::ConvertSingleFileChoice choice;
    choice.proceed = true;
    choice.bmp = true;
    prompts.singleFileAnswers.push_back(choice);
    ASSERT_TRUE(Drop(*window, ui->txbReport, photo));
    QTRY_COMPARE(prompts.singleFileRequests.size(), std::size_t(1));
    EXPECT_EQ(prompts.singleFileRequests[0].filepath, photo);
    // No file dialog: the dropped path takes its place.
    EXPECT_TRUE(prompts.fileDialogTitles.isEmpty()) << "the drop stands for the file dialog";
    QTRY_VERIFY(QFile::exists(folder("photo.bmp")));
    QTRY_COMPARE(ui->txbFolderForImages[0]->text(), dir.path() + u'/');
}

TEST_F(WindowInputTest, DropsAreRefusedWhileARunIsInHandAndForAnythingButOneLocalPath)
{
    // Marking a batch run as in hand must refuse folder and file drops alike; the window is then
    // set idle again.
    window->runHost().runActivityChanged(ptgx::RunActivity::Batch);
    EXPECT_FALSE(Drop(*window, ui->txbFolderForImages[0], folder("in")));
    EXPECT_FALSE(Drop(*window, ui->txbReport, image("photo.png")));
    window->runHost().runActivityChanged(ptgx::RunActivity::Idle);

    // A path that does not exist is refused.
    EXPECT_FALSE(Drop(*window, ui->txbReport, folder("gone")));
    QMimeData two;
    // Two URLs are refused already at drag enter.
    two.setUrls({QUrl::fromLocalFile(folder("in")), QUrl::fromLocalFile(folder("out"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // Lets queued work run, so anything a refused drop had started would show here.
    QApplication::processEvents();
    EXPECT_TRUE(ui->txbFolderForImages[0]->text().isEmpty());
    EXPECT_TRUE(prompts.singleFileRequests.empty());
}

// --- Start arguments --------------------------------------------------------------------

TEST_F(WindowInputTest, AFileAtStartOpensTheSingleFileCommandForIt)
{
    const QString photo = image("photo.png");
    ptgx::ConvertSingleFileChoice choice;
    choice.proceed = true;
    // Only BMP is chosen, and the checks run at once after ApplyStartArguments returns, with no
    // retrying.
    choice.png = false;
    choice.bmp = true;
    prompts.singleFileAnswers.push_back(choice);
    ptgx::ApplyStartArguments(*window, {photo});
    ASSERT_EQ(prompts.singleFileRequests.size(), 1u);
    EXPECT_EQ(prompts.singleFileRequests[0].filepath, photo);
    EXPECT_TRUE(prompts.fileDialogTitles.isEmpty());
    EXPECT_TRUE(QFile::exists(folder("photo.bmp")));
    // The output box takes the photo's folder with a closing "/".
    EXPECT_EQ(ui->txbFolderForImages[1]->text(), dir.path() + u'/');
}

TEST_F(WindowInputTest, FoldersAtStartFillTheInputAndOutputBoxes)
{
    // Folders given without "/" are shown with one.
    ptgx::ApplyStartArguments(*window, {folder("in"), folder("out")});
    EXPECT_EQ(ui->txbFolderForImages[0]->text(), folder("in") + u'/');
    EXPECT_EQ(ui->txbFolderForImages[1]->text(), folder("out") + u'/');
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(prompts.singleFileRequests.empty());
}

TEST_F(WindowInputTest, ANameAtStartThatIsNeitherFileNorFolderGivesTheNotFoundMessage)
{
    // Two missing names give two messages in order, input then output, and the window stays open.
    ptgx::ApplyStartArguments(*window, {folder("gone"), folder("missing too")});
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, "Input images folder not found!");
    EXPECT_EQ(prompts.messages[1].text, "Output images folder not found!");
    EXPECT_TRUE(window->isVisible());
}

// As every desktop program: --help and --version answer on standard output with status 0
// and need no display (none is given here, so opening a window would fail); "--" ends
// the options, and what follows is a name.
TEST(StartArguments, HelpAndVersionAnswerWithoutOpeningAWindow)
{
    struct Case {
        QStringList args;
        const char* outStart;
    };
    const Case cases[] = {
        {{"--help"}, "usage: pantoglyph [FILE | INPUT-FOLDER [OUTPUT-FOLDER]]\n"},
        {{"-h"}, "usage: pantoglyph "},
        {{"/some/folder", "--help"}, "usage: pantoglyph "},
        {{"--version"}, "Pantoglyph 5.97\n"},
        {{"-V"}, "Pantoglyph 5.97\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no display variables and the xcb platform forced, opening a window would fail, so
        // status 0 shows that none was opened.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PTGX_WINDOW_PATH), c.args);
        ASSERT_TRUE(process.waitForFinished(-1));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(out.startsWith(QLatin1String(c.outStart))) << out.toStdString();
        EXPECT_TRUE(out.endsWith(u'\n'));
    }
    // After "--", "--help" is a name: it asks for the window and is read against the start folder.
    EXPECT_EQ(ptgx::RequestOfArguments({"--", "--help"}), ptgx::StartRequest::OpenWindow);
    EXPECT_EQ(ptgx::AbsoluteStartArguments({"--", "--help"}, QStringLiteral("/home/user")),
        QStringList {"/home/user/--help"});
}

// The examples of pantoglyph(1), as main() hands their arguments to the window: a photo
// opens the single-file conversion for it, folders fill the two boxes, and nothing is
// refused. "~" is a home folder holding what the examples name.
TEST_F(WindowInputTest, TheManualsExamplesOpenWhatTheySay)
{
    // The manual's source: example lines lie between .EX and .EE and begin with "pantoglyph ".
    QFile page(QStringLiteral(PTGX_SOURCE_DIR "/man/pantoglyph.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString home = folder("home");
    ASSERT_TRUE(QDir().mkpath(home + "/Pictures"));
    QStringList examples;
    bool inExample = false;
    for (const QString& line : QString::fromUtf8(page.readAll()).split(u'\n')) {
        // .EX opens an example block and .EE closes it.
        if (line == ".EX" || line == ".EE")
            inExample = line == ".EX";
        else if (inExample && line.startsWith("pantoglyph "))
            examples << line;
    }
    ASSERT_FALSE(examples.isEmpty());
    for (const QString& example : examples) {
        SCOPED_TRACE(example.toStdString());
        QStringList args = example.split(u' ', Qt::SkipEmptyParts).mid(1);
        for (QString& arg : args) {
            // The manual writes "-" as "\-".
            arg.replace(QStringLiteral("\\-"), QStringLiteral("-"));
            if (arg.startsWith("~/"))
                arg = home + arg.mid(1);
            // A name with a dot becomes a copy of a test JPEG and any other name a folder, so
            // everything the example names exists.
            if (arg.contains(u'.'))
                QFile::copy(QStringLiteral(PTGX_TESTDATA_DIR "/jpg/libjpeg-turbo/testimgint.jpg"), arg);
            else
                QDir().mkpath(arg);
        }
        for (QLineEdit* box : ui->txbFolderForImages)
            box->clear();
        prompts.singleFileRequests.clear();
        // Resolved against the temporary folder, as main() resolves them against the folder it
        // started in.
        ptgx::ApplyStartArguments(*window, ptgx::AbsoluteStartArguments(args, dir.path()));
        // The streamed message is evaluated only when the check fails, so front() is read only
        // when a message exists.
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front().text.toStdString();
        // One existing file opens the single-file command; otherwise argument i fills folder box
        // i, with "/".
        if (args.size() == 1 && QFileInfo(args[0]).isFile()) {
            ASSERT_EQ(prompts.singleFileRequests.size(), 1u);
            EXPECT_EQ(prompts.singleFileRequests[0].filepath, args[0]);
        } else {
            for (int i = 0; i < args.size(); ++i)
                EXPECT_EQ(ui->txbFolderForImages[i]->text(), args[i] + u'/');
        }
    }
}

TEST(StartArguments, AreReadAgainstTheFolderTheProgramStartedIn)
{
    // Relative names are joined to the start folder, "../" is resolved and a closing "/" dropped;
    // absolute paths stay as they are, and the empty argument is left out.
    EXPECT_EQ(ptgx::AbsoluteStartArguments({QStringLiteral("pics"), QStringLiteral("../out/"),
                                               QStringLiteral("/abs/a.png"), QString()},
                  QStringLiteral("/home/user/work")),
        QStringList({"/home/user/work/pics", "/home/user/out", "/abs/a.png"}));
}

} // namespace
