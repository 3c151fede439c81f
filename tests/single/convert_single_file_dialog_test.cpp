/*
 * Checks frmConvertSingleFile, the modal dialog that asks how one file is to be converted, at a
 * scale of 1.25. It covers which format box the file's extension disables, the quality row that
 * JPG, WebP and AVIF show together with the taller layout it brings, and the checks whose messages
 * reach ScriptedPrompts. It also covers which settings survive from one showing to the next, use
 * by keyboard and Alt letters, accessible names, and placement over the main window's input folder
 * box. Every test drives the dialog through ask(), which runs its actions inside the dialog's own
 * modal loop and returns the ConvertSingleFileChoice made.
 */
#include "single/frmConvertSingleFile.h"

#include "scripted_prompts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace ptgx {
namespace {

using testing::ScriptedPrompts;

class ConvertSingleFileDialog : public ::testing::Test {
protected:
    // Declared before dialog, so it is built first: the dialog holds it from construction on and
    // records every message into it instead of showing one.
    ScriptedPrompts prompts;
    // A scale factor above 1, as with a wide system font.
    frmConvertSingleFile dialog {prompts, TwipsScale(ScreenDotsPerInch(), 1.25)};

    // Converts twips into pixels at the dialog's own scale, so the expected positions follow the
    // 1.25 factor.
    int Tw(int twips) const { return dialog.scale().px(twips); }

    // Shows the dialog modally for `path`, runs `actions` inside its event loop, and
    // closes it with Cancel if the actions left it open.
    ConvertSingleFileChoice ask(const QString& path, const std::function<void()>& actions,
        const SingleFileDialogPlacement& placement = {})
    {
        // A zero-delay timer fires only once dialog.ask has entered its modal loop. The lambda's
        // references stay valid because ask does not return until the dialog closes. Clicking
        // Cancel when the actions left the dialog open keeps ask from waiting forever.
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            actions();
            if (dialog.isVisible())
                dialog.cmdCancel->click();
        });
        // Only the path is filled in; every other request field keeps its default.
        ConvertSingleFileRequest request;
        request.filepath = path;
        return dialog.ask(request, placement);
    }
};

TEST_F(ConvertSingleFileDialog, InputFormatBoxDisabledByTheLastThreeCharacters)
{
    struct Case {
        const char* path;
        bool bmp, png, jpg;
    };
    // The three flags are the expected enabled states of the BMP, PNG and JPG boxes. Matching
    // ignores case, ".jpeg" ends in "peg" and so leaves JPG enabled, and ".gif" disables none of
    // the three.
    const Case cases[] = {
        {"/pics/x.bmp", false, true, true},
        {"/pics/X.BMP", false, true, true},
        {"/pics/Photo.PNG", true, false, true},
        {"/pics/a.jpg", true, true, true},
        {"/pics/a.jpeg", true, true, true},
        {"/pics/a.gif", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ask(QString::fromUtf8(c.path), [&] {
            EXPECT_EQ(dialog.txbFile->text(), QString::fromUtf8(c.path));
            // The cursor sits at the end, so the end of a long path is what shows.
            EXPECT_EQ(dialog.txbFile->cursorPosition(), dialog.txbFile->text().size());
            EXPECT_TRUE(dialog.txbFile->isReadOnly());
            EXPECT_EQ(dialog.chkBMP->isEnabled(), c.bmp);
            EXPECT_EQ(dialog.chkPNG->isEnabled(), c.png);
            EXPECT_EQ(dialog.chkJPG->isEnabled(), c.jpg);
            // The dialog opens with the focus on Cancel.
            EXPECT_TRUE(dialog.cmdCancel->hasFocus());
        });
    }
}

TEST_F(ConvertSingleFileDialog, JpgShowsTheQualityRowAndTheTallerWindow)
{
    ask("/pics/a.png", [&] {
        EXPECT_FALSE(dialog.fraQuality->isVisible());
        const int shortHeight = dialog.height();
        const int doItTop = dialog.cmdDoIt->y();
        const int cancelTop = dialog.cmdCancel->y();
        // Without the quality row the buttons stand at 1260 and 1680 twips. Ticking JPG moves each
        // down by 500 twips, to 1760 and 2180, the same amount the window grows.
        EXPECT_EQ(doItTop, Tw(1260));
        EXPECT_EQ(cancelTop, Tw(1680));

        dialog.chkJPG->click();
        EXPECT_TRUE(dialog.fraQuality->isVisible());
        EXPECT_NEAR(dialog.height() - shortHeight, Tw(500), 1); // 3000 against 2500 twips
        EXPECT_EQ(dialog.cmdDoIt->y(), Tw(1760));
        EXPECT_EQ(dialog.cmdCancel->y(), Tw(2180));
        // Ticking a lossy format's box moves the focus to cmdDoIt.
        EXPECT_TRUE(dialog.cmdDoIt->hasFocus());
        // The quality row lies inside the window.
        EXPECT_LE(dialog.fraQuality->geometry().bottom(), dialog.height());
        EXPECT_LE(dialog.cmdCancel->geometry().bottom(), dialog.height());

        // Unticking JPG restores the height and both button positions exactly.
        dialog.chkJPG->click();
        EXPECT_FALSE(dialog.fraQuality->isVisible());
        EXPECT_EQ(dialog.height(), shortHeight);
        EXPECT_EQ(dialog.cmdDoIt->y(), doItTop);
        EXPECT_EQ(dialog.cmdCancel->y(), cancelTop);
    });
}

// Every format that takes a quality shows the quality row while its box is ticked; the
// range then serves all of them, and a lossless format's own file disables its box.
TEST_F(ConvertSingleFileDialog, WebpAndAvifShowTheQualityRowTiffDoesNot)
{
    const ConvertSingleFileChoice choice = ask("/pics/scan.tiff", [&] {
        EXPECT_FALSE(dialog.chkTIFF->isEnabled());
        for (QCheckBox* box : {dialog.chkBMP, dialog.chkPNG, dialog.chkJPG, dialog.chkWEBP, dialog.chkAVIF})
            EXPECT_TRUE(box->isEnabled()) << box->text().toStdString();
        const int shortHeight = dialog.height();
        struct Step {
            QCheckBox* box;
            bool rowShown;
        };
        // Traced: WEBP on shows the row. AVIF on keeps it. WEBP off still shows it, since AVIF
        // remains ticked. AVIF off hides it. PNG on leaves it hidden, as PNG takes no quality.
        // AVIF on shows it again. PNG and AVIF are left ticked for the choice below.
        for (const Step& step :
            {Step {dialog.chkWEBP, true}, Step {dialog.chkAVIF, true}, Step {dialog.chkWEBP, true},
                Step {dialog.chkAVIF, false}, Step {dialog.chkPNG, false}, Step {dialog.chkAVIF, true}}) {
            step.box->click();
            EXPECT_EQ(dialog.fraQuality->isVisible(), step.rowShown) << step.box->text().toStdString();
            EXPECT_EQ(dialog.cmdDoIt->y(), Tw(step.rowShown ? 1760 : 1260));
            EXPECT_EQ(dialog.height() > shortHeight, step.rowShown);
        }
        // The step list is named after the lossy format ticked last, AVIF here.
        EXPECT_EQ(dialog.cboStep->accessibleName(), "AVIF quality step");
        // 5 lies below 10, so the check fails and names AVIF in its message; the dialog stays open
        // for the next try.
        dialog.txbQuality[0]->setText("5");
        dialog.cmdDoIt->click();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text,
            "For conversion to AVIF the quality must be in the range 10 through 100.");
        dialog.txbQuality[0]->setText("60");
        dialog.txbQuality[1]->setText("20");
        // Index 2 holds the "20" entry, as the later tests read back.
        dialog.cboStep->setCurrentIndex(2);
        dialog.cmdDoIt->click();
    });
    EXPECT_TRUE(choice.proceed);
    EXPECT_TRUE(choice.png);
    EXPECT_TRUE(choice.avif);
    EXPECT_FALSE(choice.webp || choice.jpg || choice.bmp || choice.tiff);
    EXPECT_EQ(choice.qualityFrom, 60);
    EXPECT_EQ(choice.qualityTo, 20);
    // The sign of the step follows the direction: from 60 down to 20 gives -20.
    EXPECT_EQ(choice.qualityStep, -20);

    // .tif in either case disables the TIFF box, while .webp and .heic leave it enabled; the WEBP
    // box stays enabled even for a .webp input.
    for (const char* path : {"/pics/a.tif", "/pics/A.TIF", "/pics/b.webp", "/pics/c.heic"}) {
        SCOPED_TRACE(path);
        ask(QString::fromLatin1(path), [&] {
            EXPECT_EQ(dialog.chkTIFF->isEnabled(),
                QString(path).endsWith("heic") || QString(path).endsWith("webp"));
            EXPECT_TRUE(dialog.chkWEBP->isEnabled()) << "written again at other qualities";
        });
    }
}

TEST_F(ConvertSingleFileDialog, FailedCheckKeepsTheWindowOpenWithCleanedTexts)
{
    const ConvertSingleFileChoice choice = ask("/pics/a.png", [&] {
        dialog.cmdDoIt->click();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, QStringLiteral("No file format selected."));
        // The no-format message comes with the exclamation icon, while the quality message below
        // has no icon.
        EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(dialog.isVisible());

        dialog.chkJPG->click();
        dialog.txbQuality[0]->setText("-5");
        dialog.cmdDoIt->click();
        ASSERT_EQ(prompts.messages.size(), 2u);
        EXPECT_EQ(prompts.messages[1].title, QStringLiteral("Input error"));
        EXPECT_EQ(prompts.messages[1].text,
            QStringLiteral("For conversion to JPG the quality must be in the range 10 through 100."));
        EXPECT_EQ(prompts.messages[1].icon, MessageIcon::None);
        EXPECT_TRUE(dialog.isVisible());
        // After the failed check, "-5" has become "5" and the empty "to" box has been filled with
        // the same value.
        EXPECT_EQ(dialog.txbQuality[0]->text(), QStringLiteral("5"));
        EXPECT_EQ(dialog.txbQuality[1]->text(), QStringLiteral("5"));
    });
    // The dialog is still open after the actions, so ask closes it with Cancel and nothing
    // proceeds.
    EXPECT_FALSE(choice.proceed);
}

TEST_F(ConvertSingleFileDialog, WhatSurvivesBetweenShowings)
{
    // The first showing starts from the defaults: from 90, to empty, step 10, the overwrite
    // warning on and viewing off.
    const ConvertSingleFileChoice first = ask("/pics/a.jpg", [&] {
        EXPECT_EQ(dialog.txbQuality[0]->text(), QStringLiteral("90"));
        EXPECT_EQ(dialog.txbQuality[1]->text(), QString());
        EXPECT_EQ(dialog.cboStep->currentText(), QStringLiteral("10"));
        EXPECT_TRUE(dialog.chkWarnOnOverwrite->isChecked());
        EXPECT_FALSE(dialog.chkViewInBrowser->isChecked());

        dialog.chkBMP->click();
        dialog.chkJPG->click();
        dialog.txbQuality[1]->setText("90");
        dialog.cboStep->setCurrentIndex(2);
        dialog.chkWarnOnOverwrite->click();
        dialog.chkViewInBrowser->click();
        dialog.cmdDoIt->click();
    });
    EXPECT_TRUE(first.proceed);
    EXPECT_TRUE(first.bmp);
    EXPECT_FALSE(first.png);
    EXPECT_TRUE(first.jpg);
    EXPECT_FALSE(first.warnOnOverwrite);
    EXPECT_TRUE(first.viewInBrowser);
    EXPECT_EQ(first.qualityFrom, 90);
    EXPECT_EQ(first.qualityTo, 90);
    // From 90 to 90 the step keeps its positive sign, 20.
    EXPECT_EQ(first.qualityStep, 20);
    EXPECT_FALSE(dialog.isVisible());

    // At the next showing, the format ticks and blnProceed start cleared, while both option boxes,
    // the quality boxes and the step carry over.
    const ConvertSingleFileChoice second = ask("/pics/b.bmp", [&] {
        EXPECT_FALSE(dialog.blnProceed);
        EXPECT_FALSE(dialog.chkBMP->isChecked());
        EXPECT_FALSE(dialog.chkBMP->isEnabled());
        EXPECT_FALSE(dialog.chkJPG->isChecked());
        EXPECT_FALSE(dialog.fraQuality->isVisible());
        EXPECT_TRUE(dialog.chkWarnOnOverwrite->isChecked());
        EXPECT_TRUE(dialog.chkViewInBrowser->isChecked());
        EXPECT_EQ(dialog.txbQuality[0]->text(), QStringLiteral("90"));
        EXPECT_EQ(dialog.txbQuality[1]->text(), QString()); // equal to the from box
        EXPECT_EQ(dialog.cboStep->currentText(), QStringLiteral("20"));

        dialog.chkJPG->click();
        dialog.txbQuality[1]->setText("10");
        dialog.chkViewInBrowser->click();
    });
    // This showing ends through ask's Cancel, yet the next one still sees the "10" and the
    // unticked viewing box.
    EXPECT_FALSE(second.proceed);

    ask("/pics/c.png", [&] {
        EXPECT_EQ(dialog.txbQuality[0]->text(), QStringLiteral("90"));
        EXPECT_EQ(dialog.txbQuality[1]->text(), QStringLiteral("10")); // kept, also after Cancel
        EXPECT_FALSE(dialog.chkViewInBrowser->isChecked());
        // A .png input disables PNG, and the BMP box, disabled for the .bmp input, is enabled
        // again.
        EXPECT_TRUE(dialog.chkBMP->isEnabled());
        EXPECT_FALSE(dialog.chkPNG->isEnabled());
    });
}

TEST_F(ConvertSingleFileDialog, KeyboardAlone)
{
    // Enter in a quality box means "Convert file".
    ConvertSingleFileChoice choice = ask("/pics/a.png", [&] {
        // Space on the focused box ticks it, and Return in the from box then converts.
        QTest::keyClick(dialog.chkJPG, Qt::Key_Space);
        QTest::keyClick(dialog.txbQuality[0], Qt::Key_Return);
    });
    EXPECT_TRUE(choice.proceed);
    EXPECT_TRUE(choice.jpg);

    // Enter on the step list too.
    choice = ask("/pics/a.png", [&] {
        dialog.chkJPG->click();
        dialog.cboStep->setFocus();
        QTest::keyClick(dialog.cboStep, Qt::Key_Return);
    });
    EXPECT_TRUE(choice.proceed);

    // Enter on the focused Cancel button presses Cancel.
    choice = ask("/pics/a.png", [&] {
        dialog.chkBMP->click();
        dialog.cmdCancel->setFocus();
        // Return goes to the focused Cancel button, not to the default Convert button.
        QTest::keyClick(dialog.cmdCancel, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(choice.proceed);

    // Escape means Cancel.
    choice = ask("/pics/a.png", [&] {
        dialog.chkBMP->click();
        // Escape cancels even from inside a text box.
        QTest::keyClick(dialog.txbQuality[0], Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(choice.proceed);

    // Tab reaches the boxes, the list and both buttons.
    ask("/pics/a.png", [&] {
        dialog.chkJPG->click();
        QList<QWidget*> reached;
        QWidget* start = QApplication::focusWidget();
        // At most 16 Tab presses, stopping once the focus returns to where it started; every
        // listed widget must be reached along the way.
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
            if (QApplication::focusWidget() == start)
                break;
        }
        for (QWidget* w : {static_cast<QWidget*>(dialog.chkBMP), static_cast<QWidget*>(dialog.txbQuality[0]),
                 static_cast<QWidget*>(dialog.txbQuality[1]), static_cast<QWidget*>(dialog.cboStep),
                 static_cast<QWidget*>(dialog.chkViewInBrowser), static_cast<QWidget*>(dialog.cmdDoIt),
                 static_cast<QWidget*>(dialog.cmdCancel)})
            EXPECT_TRUE(reached.contains(w)) << w->metaObject()->className();
    });
}

// The step list as the main window's format lists: the arrow keys step through it and
// the focus waits for the choice (it used to jump to "Convert file" on each step, so 30
// could not be reached from 10); Enter then means "Convert file".
TEST_F(ConvertSingleFileDialog, ArrowKeysWalkTheStepListAndTheFocusWaitsForTheChoice)
{
    // From the default 90 down to 10, with the list moved from "10" down twice to "30" and up once
    // to "20", gives a step of -20.
    const ConvertSingleFileChoice choice = ask("/pics/a.png", [&] {
        dialog.chkJPG->click();
        dialog.txbQuality[1]->setText(QStringLiteral("10"));
        dialog.cboStep->setFocus();
        QTest::keyClick(dialog.cboStep, Qt::Key_Down);
        EXPECT_EQ(dialog.focusWidget(), dialog.cboStep) << "a step is not yet a choice";
        QTest::keyClick(dialog.cboStep, Qt::Key_Down);
        EXPECT_EQ(dialog.cboStep->currentText(), "30");
        QTest::keyClick(dialog.cboStep, Qt::Key_Up);
        EXPECT_EQ(dialog.cboStep->currentText(), "20");
        EXPECT_EQ(dialog.focusWidget(), dialog.cboStep);
        QTest::keyClick(dialog.cboStep, Qt::Key_Return);
    });
    EXPECT_TRUE(choice.proceed);
    EXPECT_EQ(choice.qualityStep, -20);
}

// With a screen reader listening, Qt describes a list as soon as items go in: the step
// list is named before, so it is heard as "JPG quality step" with the step as its text,
// not as "10".
TEST(ConvertSingleFileDialogUnderAScreenReader, TheStepListIsHeardByItsNameWithItsValue)
{
    // Accessibility is switched on before the dialog is built, so the list's name is already set
    // when Qt first describes it. It is switched off only after the inner scope has destroyed the
    // dialog.
    QAccessible::setActive(true);
    {
        ScriptedPrompts prompts;
        frmConvertSingleFile dialog {prompts, TwipsScale(ScreenDotsPerInch())};
        QAccessibleInterface* step = QAccessible::queryAccessibleInterface(dialog.cboStep);
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(step->text(QAccessible::Name), "JPG quality step");
        EXPECT_EQ(step->text(QAccessible::Value), "10");
        ASSERT_NE(step->textInterface(), nullptr);
        // text(0, -1) asks for the list's whole text.
        EXPECT_EQ(step->textInterface()->text(0, -1), "10");
    }
    QAccessible::setActive(false);
}

TEST_F(ConvertSingleFileDialog, AltLettersReachEveryChoiceAndTheBoxesHaveNames)
{
    QStringList letters;
    // Mnemonics are collected from every button and from each label with a buddy. Exactly 13 are
    // expected, none of them empty and no letter repeated.
    for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        letters << QKeySequence::mnemonic(b->text()).toString();
    for (const QLabel* l : dialog.findChildren<QLabel*>()) {
        if (l->buddy())
            letters << QKeySequence::mnemonic(l->text()).toString();
    }
    EXPECT_EQ(letters.size(), 13) << "six formats, two options, two buttons, three quality captions";
    EXPECT_FALSE(letters.contains(QString())) << letters.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size())
        << letters.join(u' ').toStdString();

    const ConvertSingleFileChoice choice = ask(QStringLiteral("/pics/a.gif"), [&] {
        // Alt+J ticks JPG and Alt+S puts the focus on the step list through its label's buddy.
        // Alt+C converts, which the proceed flag below shows. QTRY_VERIFY keeps processing events
        // until the shortcut has taken effect.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_J, Qt::AltModifier);
        QTRY_VERIFY(dialog.chkJPG->isChecked());
        QTest::keyClick(dialog.focusWidget(), Qt::Key_S, Qt::AltModifier);
        EXPECT_EQ(dialog.focusWidget(), dialog.cboStep);
        EXPECT_EQ(dialog.cboStep->accessibleName(), "JPG quality step");
        EXPECT_EQ(dialog.txbFile->accessibleName(), "File to convert");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!dialog.isVisible());
    });
    EXPECT_TRUE(choice.proceed);
    EXPECT_TRUE(choice.jpg);
}

TEST_F(ConvertSingleFileDialog, PlacedOverTheInputFolderBox)
{
    // The main window's corner, the top line's top and the input folder box are given in pixels;
    // the dialog takes the box's width, 500.
    SingleFileDialogPlacement placement;
    placement.mainWindow = QRect(200, 150, 900, 600);
    placement.topLineTop = 12;
    placement.inputFolderBox = QRect(40, 90, 500, 24);
    ask(
        "/a/very/long/folder/name/that/goes/on/photo.png",
        [&] {
            // The client area is placed: a frame position is unreliable under a window manager.
            EXPECT_EQ(dialog.geometry().topLeft(), QPoint(200 + 40 + Tw(10), 150 + 12 + Tw(300)));
            EXPECT_EQ(dialog.width(), 500);
            // The file box and Convert file both end 200 twips short of the right edge, with
            // Cancel aligned under Convert file. The two option boxes end with the file box: the
            // first is level with the first "to be converted to" caption, and the second lies 330
            // twips below it.
            const int fileRight = dialog.txbFile->geometry().x() + dialog.txbFile->width();
            EXPECT_EQ(fileRight, 500 - Tw(200));
            EXPECT_EQ(dialog.cmdDoIt->x() + dialog.cmdDoIt->width(), 500 - Tw(200));
            EXPECT_EQ(dialog.cmdCancel->x(), dialog.cmdDoIt->x());
            EXPECT_EQ(dialog.chkWarnOnOverwrite->x() + dialog.chkWarnOnOverwrite->width(), fileRight);
            EXPECT_EQ(dialog.chkWarnOnOverwrite->y(), dialog.lblToBeConvertedTo[0]->y());
            EXPECT_EQ(dialog.chkViewInBrowser->y(), dialog.chkWarnOnOverwrite->y() + Tw(330));
            EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(192, 255, 255));
        },
        placement);
}

} // namespace
} // namespace ptgx
