// The "File exists" window driven through its own widgets.
#include "dialogs/frmTargetFileExists.h"
#include "scripted_prompts.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace ptgx {
namespace {

using testing::ScriptedPrompts;

// A click on the option's mark, which is where an option takes clicks.
void select(QRadioButton* option)
{
    // Half the height puts the click on the option's vertical centre, and x 6 keeps it on the mark
    // rather than the label text.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// Each test gets a new temporary folder holding an empty photo.jpg, and a dialog that raises its
// message boxes through ScriptedPrompts, whose recorded messages the tests then read.
class FrmTargetFileExistsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u'/';
        entry = folder + QStringLiteral("photo.jpg");
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // singleFile is the only field the tests vary; the entry path and back colour are the same for
    // every showing.
    TargetExistsRequest request(bool singleFile) const
    {
        TargetExistsRequest r;
        r.singleFileOperation = singleFile;
        r.entryFilepath = entry;
        r.backColor = 0xFFFFC0;
        return r;
    }
    // prepareShowing fills and places the window from the request before show, and the exposure
    // wait lets geometry and visibility checks see the laid-out window rather than a pending one.
    void showFor(bool singleFile)
    {
        dialog.prepareShowing(request(singleFile), mainFrame);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    QTemporaryDir dir;
    QString folder;
    QString entry;
    ScriptedPrompts prompts;
    // Members are built in declaration order, so prompts exists before the dialog that is given
    // it.
    frmTargetFileExists dialog {prompts};
    // Left 200, top 100, 900 wide, 700 high: the right edge is at 1100 and the bottom at 800
    // pixels.
    const QRect mainFrame {200, 100, 900, 700};
};

TEST_F(FrmTargetFileExistsTest, BatchAndSingleFileFormsDifferInTheLastOptionAndHeight)
{
    struct Case {
        bool singleFile;
        int height;
    };
    // Batch, single, then batch again, so the last round shows that a single-file showing leaves
    // no trace; the single-file form is 420 twips shorter.
    for (const Case c : {Case {false, 3420}, Case {true, 3000}, Case {false, 3420}}) {
        showFor(c.singleFile);
        EXPECT_EQ(dialog.windowTitle(), "File exists");
        EXPECT_EQ(dialog.heightTwips(), c.height);
        EXPECT_EQ(dialog.optCancelOperationAllFiles->isVisible(), !c.singleFile);
        EXPECT_TRUE(dialog.optOverwrite->isVisible());
        // Continue sits 800 twips above the form's bottom: 2620 twips for the batch form, 2200 for
        // the single-file one.
        EXPECT_EQ(dialog.cmdContinue->y(), dialog.twips(c.height - 800));
        // Bottom right of the main window, 100 twips in.
        EXPECT_EQ(
            dialog.pos().x(), 200 + 900 - dialog.twips(frmTargetFileExists::kWidthTwips) - dialog.twips(100));
        // Likewise the bottom edge ends 100 twips above 800, so the shorter single-file form sits
        // lower.
        EXPECT_EQ(dialog.pos().y(), 100 + 700 - dialog.twips(c.height) - dialog.twips(100));
        // The request's backColor 0xFFFFC0 is expected as red 192, green 255, blue 255, so its low
        // byte is taken as red.
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(192, 255, 255));
        dialog.reject();
    }
}

TEST_F(FrmTargetFileExistsTest, EveryShowingStartsFromSkippingWithTheBoxLocked)
{
    showFor(false);
    // Choosing a new name unlocks the box and brings up the edit hint on Continue's row.
    select(dialog.optChooseFilename);
    EXPECT_FALSE(dialog.txbFilepath->isReadOnly());
    EXPECT_TRUE(dialog.lblEditFilename->isVisible());
    EXPECT_EQ(dialog.lblEditFilename->y(), dialog.cmdContinue->y());
    // An edited path is typed so that the second showing can prove it is thrown away.
    dialog.txbFilepath->clear();
    QTest::keyClicks(dialog.txbFilepath, folder + "edited.jpg");
    dialog.reject();

    // The same dialog object is shown again; option, lock, hint and text must all go back to the
    // skip-this-file start.
    showFor(false);
    EXPECT_TRUE(dialog.optCancelOperationThisFile->isChecked());
    EXPECT_TRUE(dialog.txbFilepath->isReadOnly());
    EXPECT_FALSE(dialog.lblEditFilename->isVisible());
    EXPECT_EQ(dialog.txbFilepath->text(), entry);
}

// The options are one stop for Tab, as in an option group: from the path box Tab reaches
// the selected option, never an unselected one, and Shift+Tab comes back the same way.
TEST_F(FrmTargetFileExistsTest, TabReachesOnlyTheSelectedOption)
{
    // Cancel-all is never made the selected one here, but the check below still requires it to
    // stay unchecked.
    for (QRadioButton* selected : {dialog.optCancelOperationThisFile, dialog.optOverwrite, dialog.optChooseFilename}) {
        SCOPED_TRACE(selected->text().toStdString());
        showFor(false);
        // Key clicks reach focus only in the active window, so activation is awaited before any
        // Tab.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        selected->setChecked(true);
        dialog.txbFilepath->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> walk;
        // Three Tabs from the box: the checked option, then Continue, then round again to the box.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            walk.push_back(dialog.focusWidget());
        }
        const std::vector<QWidget*> expected {selected, dialog.cmdContinue, dialog.txbFilepath};
        EXPECT_EQ(walk, expected) << walk[0]->objectName().toStdString();
        // Two Shift+Tabs from the box go back through Continue to the same checked option.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(dialog.focusWidget(), selected);
        for (QRadioButton* option : {dialog.optOverwrite, dialog.optChooseFilename,
                 dialog.optCancelOperationThisFile, dialog.optCancelOperationAllFiles})
            EXPECT_EQ(option->isChecked(), option == selected);
        dialog.reject();
    }
}

TEST_F(FrmTargetFileExistsTest, ALongPathShowsItsEndTheFileName)
{
    // A 120-character folder name pushes the text well past the box width.
    entry = folder + QString(120, u'd') + QStringLiteral("/photo.jpg");
    for (const bool singleFile : {false, true}) {
        showFor(singleFile);
        const QLineEdit* box = dialog.txbFilepath;
        // The assertion guards the premise: if the path fit, the caret check below would prove
        // nothing.
        ASSERT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width()) << "longer than the box";
        EXPECT_EQ(box->cursorPosition(), box->text().size()) << "the caret at the end keeps the name in view";
        EXPECT_EQ(box->accessibleName(), "Existing file");
        dialog.reject();
    }
}

TEST_F(FrmTargetFileExistsTest, ContinueWithEachOptionClosesWithItsResults)
{
    struct Case {
        // A pointer to member names the option, so each case reads it from the dialog it runs
        // against.
        QRadioButton* frmTargetFileExists::*option;
        bool thisFile;
        bool allFiles;
        bool exitIsEntry;
    };
    const Case cases[] = {
        {&frmTargetFileExists::optOverwrite, false, false, true},
        {&frmTargetFileExists::optCancelOperationThisFile, true, false, false},
        {&frmTargetFileExists::optCancelOperationAllFiles, true, true, false},
        {&frmTargetFileExists::optChooseFilename, false, false, true}, // path left unchanged
    };
    for (const Case& c : cases) {
        showFor(false);
        select(dialog.*c.option);
        QTest::mouseClick(dialog.cmdContinue, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result().cancelOperationThisFile, c.thisFile);
        EXPECT_EQ(dialog.result().cancelOperationAllFiles, c.allFiles);
        EXPECT_EQ(dialog.result().exitFilepath, c.exitIsEntry ? entry : QString());
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(FrmTargetFileExistsTest, ARefusedNameKeepsTheWindowOpenUntilItIsCorrected)
{
    showFor(false);
    select(dialog.optChooseFilename);
    dialog.txbFilepath->clear();
    // Spaces before and a space after a .png name: the check trims first, then refuses the
    // extension.
    QTest::keyClicks(dialog.txbFilepath, QStringLiteral("  ") + folder + "new.png ");
    QTest::mouseClick(dialog.cmdContinue, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "New filename must have extension .jpg.");
    EXPECT_EQ(dialog.txbFilepath->text(), folder + "new.png"); // trimmed in the box

    dialog.txbFilepath->setText(folder + "new.jpg");
    QTest::mouseClick(dialog.cmdContinue, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result().exitFilepath, folder + "new.jpg");
    EXPECT_FALSE(dialog.result().cancelOperationThisFile);
}

TEST_F(FrmTargetFileExistsTest, OverwriteRestoresTheEntryPathInTheBox)
{
    showFor(false);
    select(dialog.optChooseFilename);
    dialog.txbFilepath->setText(folder + "typed.jpg");
    // Going back to overwrite after typing puts the entry path back and locks the box again.
    select(dialog.optOverwrite);
    EXPECT_EQ(dialog.txbFilepath->text(), entry);
    EXPECT_TRUE(dialog.txbFilepath->isReadOnly());
    dialog.reject();
}

TEST_F(FrmTargetFileExistsTest, ClosingWithoutContinueSkipsTheFile)
{
    showFor(true);
    select(dialog.optOverwrite);
    dialog.close();
    EXPECT_TRUE(dialog.result().cancelOperationThisFile);
    EXPECT_FALSE(dialog.result().cancelOperationAllFiles);
    EXPECT_EQ(dialog.result().exitFilepath, "");
}

TEST_F(FrmTargetFileExistsTest, AskShowsTheWindowModallyAndHandsBackTheChoice)
{
    // ask blocks in the dialog's modal loop until the window closes, so the clicks are queued as a
    // zero-delay timer that fires once that loop runs.
    QTimer::singleShot(0, &dialog, [this] {
        select(dialog.optCancelOperationAllFiles);
        QTest::mouseClick(dialog.cmdContinue, Qt::LeftButton);
    });
    const TargetExistsResult result = dialog.ask(request(false), mainFrame);
    EXPECT_TRUE(result.cancelOperationThisFile);
    EXPECT_TRUE(result.cancelOperationAllFiles);
}

} // namespace
} // namespace ptgx
