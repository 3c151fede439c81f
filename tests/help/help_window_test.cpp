/*
 * Checks the help text that BuildHelpText assembles and the help window that the main window opens
 * from cmdHelp or F1. Each window test builds and starts a frmMain with scripted prompts and a
 * recording launcher, clicks cmdHelp and reaches the frmHelp through helpWindow(). Close and
 * Escape only hide the window, so the same object and geometry come back. Closing the window
 * itself destroys it once deferred deletes run, and the next opening places it again relative to
 * the main window. Positions and sizes are given in twips and turned into pixels by the main
 * window's scale.
 */
#include "app/frmMain.h"
#include "find_control.h"
#include "help/frmHelp.h"
#include "help/help_text.h"
#include "ptgx_textstore.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ptgx::testing::RecordingLauncher;
using ptgx::testing::ScriptedPrompts;

TEST(HelpText, FixedPiecesStandAsWritten)
{
    // The address passed in goes into the opening sentence, followed by a full stop and two CR LF
    // pairs.
    const QString text = ptgx::BuildHelpText("https://pantoglyph.example.org/ptgx/ptgx.htm");
    EXPECT_TRUE(text.startsWith("An illustrated verson of this user manual can be found at "
                                "https://pantoglyph.example.org/ptgx/ptgx.htm.\r\n\r\n"));
    // Section 2 has an ordinary space after its number, while the others have a no-break space;
    // each heading is expected exactly as the text has it.
    const QStringList headings {
        QString::fromUtf8("1.\u00A0 INTRODUCTION"),
        "2. CONVERTING A SINGLE IMAGE FILE",
        QString::fromUtf8("3.\u00A0 CONVERTING MULTIPLE IMAGE FILES"),
        QString::fromUtf8("4.\u00A0 VIEWING RESULTING IMAGE FILES"),
        QString::fromUtf8("5.\u00A0 OPTIMIZING JPG FILES"),
        QString::fromUtf8("6.\u00A0 ERROR MESSAGES"),
        QString::fromUtf8("7.\u00A0 SAVING AND RESTORING THE STATE"),
        QString::fromUtf8("8.\u00A0 ACKNOWLEDGEMENTS"),
    };
    qsizetype previous = 0;
    for (const QString& heading : headings) {
        // Each heading must stand between blank lines and come after the previous one. A missing
        // heading gives -1 and fails, and because previous starts at 0, the first heading cannot
        // be at the very start.
        const qsizetype at = text.indexOf("\r\n\r\n" + heading + "\r\n\r\n");
        EXPECT_GT(at, previous) << heading.toStdString() << " stands alone, in order";
        previous = at;
    }
    // The pieces are matched verbatim, double spaces included.
    for (const char* piece : {"Pantoglyph is for converting one or many graphics files from one format to "
                              "another. The graphics file formats supported ",
             "This software allows you to do the following:  ",
             "and the poorer the image quality. 60 to 80 usually provides a good tradeoff "
             "between size and image quality.",
             "say 90 to 10 step 20"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece;
    }
}

TEST(HelpText, AcknowledgesTheLibrariesInUse)
{
    const QString text = ptgx::BuildHelpText("x");
    const qsizetype acknowledgements = text.indexOf("ACKNOWLEDGEMENTS");
    for (const char* library : {"libjpeg-turbo", "libspng", "giflib", "libdeflate", "zlib", "Qt"})
        EXPECT_GT(text.indexOf(library, acknowledgements), acknowledgements) << library;
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_FALSE(text.endsWith("\r\n\r\n")) << "library lines end in a single CR LF";
}

TEST(HelpText, EmptyAddressLeavesThePointAlone)
{
    // Nothing is done about an empty address: the sentence ends in " at ." with the full stop
    // kept.
    EXPECT_TRUE(ptgx::BuildHelpText("").startsWith(
        "An illustrated verson of this user manual can be found at .\r\n\r\n"));
}

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main window is built only if ptgx_lt reports a positive result for the program text
        // file; the ASSERT stops the test in SetUp otherwise.
        ASSERT_GT(ptgx_lt(PTGX_PROGRAM_TEXT_FILE, 0), 0);
        window = std::make_unique<frmMain>(prompts, launcher);
        window->startUp();
    }

    // Runs the deferred deletions that closing may have queued, so a test can then tell from
    // helpWindow() whether the window survived.
    static void processDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QPoint expectedPosition() const
    {
        const QRect frame = window->frameGeometry();
        // The help window's frame is expected 200 twips right of and 480 twips below the main
        // window's frame corner.
        return frame.topLeft() + QPoint(window->scale().px(200), window->scale().px(480));
    }

    ScriptedPrompts prompts;
    RecordingLauncher launcher;
    std::unique_ptr<frmMain> window;
};

TEST_F(HelpWindowTest, OpensOverTheMainWindowWithItsText)
{
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    ptgx::frmHelp* help = window->helpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Help screen for Pantoglyph");
    EXPECT_EQ(help->cmdClose->text(), "&Close");
    EXPECT_EQ(help->pos(), expectedPosition());
    EXPECT_TRUE(help->txbHelpScreen->isReadOnly());
    EXPECT_EQ(help->focusWidget(), help->cmdClose);
    EXPECT_EQ(help->helpText(), ptgx::BuildHelpText("https://pantoglyph.example.org/ptgx/ptgx.htm"));
    // The document separates its blocks with U+2029, and the help text uses CR LF. Both are mapped
    // to a plain newline so that only the characters themselves are compared.
    EXPECT_EQ(help->txbHelpScreen->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'),
        QString(help->helpText()).replace("\r\n", "\n"));
}

TEST_F(HelpWindowTest, CloseHidesAndTheSameWindowComesBack)
{
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    ptgx::frmHelp* help = window->helpWindow();
    ASSERT_TRUE(help);
    // The window is resized before being hidden, so its geometry differs from a fresh placement.
    help->resize(help->width() + 30, help->height() + 20);
    const QRect geometry = help->geometry();
    help->cmdClose->click();
    EXPECT_FALSE(help->isVisible());
    processDeletes();
    ASSERT_EQ(window->helpWindow(), help) << "hidden, not unloaded";

    // Moving the main window would change a fresh placement; an equal geometry afterwards shows
    // that the hidden window kept its own.
    window->move(window->pos() + QPoint(40, 30));
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    EXPECT_EQ(window->helpWindow(), help);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->geometry(), geometry) << "same size and position although the main window moved";
}

TEST_F(HelpWindowTest, TabReachesTheTextWhichScrollsWithTheKeys)
{
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    ptgx::frmHelp* help = window->helpWindow();
    ASSERT_TRUE(help);
    help->activateWindow();
    // Focus and key checks wait for the window manager to activate the window, since otherwise
    // they would race against activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    ASSERT_EQ(help->focusWidget(), help->cmdClose);
    QTest::keyClick(help->cmdClose, Qt::Key_Tab);
    ASSERT_EQ(help->focusWidget(), help->txbHelpScreen);
    QScrollBar* bar = help->txbHelpScreen->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the text is longer than the window";
    EXPECT_EQ(bar->value(), 0);
    struct Step {
        Qt::Key key;
        int direction; // +1 down, -1 up
    };
    for (const Step step : {Step {Qt::Key_PageDown, 1}, Step {Qt::Key_Down, 1}, Step {Qt::Key_Up, -1},
             Step {Qt::Key_PageUp, -1}}) {
        const int before = bar->value();
        QTest::keyClick(help->txbHelpScreen, step.key);
        // (after > before) - (after < before) gives +1, 0 or -1. A key that leaves the bar where
        // it was yields 0 and fails.
        EXPECT_EQ((bar->value() > before) - (bar->value() < before), step.direction) << step.key;
    }
    QTest::keyClick(help->txbHelpScreen, Qt::Key_Tab);
    EXPECT_EQ(help->focusWidget(), help->cmdClose) << "Tab leaves the text, it types nothing";
}

TEST_F(HelpWindowTest, EscapeClosesItFromTheButtonAndFromTheText)
{
    // Each pass clicks cmdHelp again; the second pass gets the window the first one hid.
    for (const bool fromText : {false, true}) {
        ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
        ptgx::frmHelp* help = window->helpWindow();
        ASSERT_TRUE(help);
        help->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        QWidget* focus = fromText ? static_cast<QWidget*>(help->txbHelpScreen) : help->cmdClose;
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(help->isVisible()) << (fromText ? "from the text" : "from Close");
        processDeletes();
        EXPECT_EQ(window->helpWindow(), help) << "hidden as Close hides it";
    }
}

TEST_F(HelpWindowTest, FrameCloseUnloadsAndTheNextOpeningPlacesItAfresh)
{
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    ASSERT_TRUE(window->helpWindow());
    // Unlike cmdClose, closing the window itself leaves helpWindow() null once deferred deletes
    // have run.
    window->helpWindow()->close();
    processDeletes();
    EXPECT_EQ(window->helpWindow(), nullptr);

    window->move(window->pos() + QPoint(40, 30));
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    ASSERT_TRUE(window->helpWindow());
    // The reopened window is placed afresh, relative to where the main window now is.
    EXPECT_EQ(window->helpWindow()->pos(), expectedPosition());
}

TEST_F(HelpWindowTest, MinimisedWindowIsRestoredNotDuplicated)
{
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    ptgx::frmHelp* help = window->helpWindow();
    ASSERT_TRUE(help);
    help->showMinimized();
    ASSERT_TRUE(help->isMinimized());
    // Releasing F1 over the first cmdList control opens help. With help minimised, the existing
    // window must be restored rather than a second frmHelp child being created.
    QTest::keyRelease(ptgx::testing::Control<QPushButton>(*window, "cmdList", 0), Qt::Key_F1);
    EXPECT_EQ(window->helpWindow(), help);
    EXPECT_FALSE(help->isMinimized());
    EXPECT_EQ(window->findChildren<ptgx::frmHelp*>().size(), 1);
}

TEST_F(HelpWindowTest, ResizeKeepsTextAndButtonInPlace)
{
    ptgx::testing::Control<QPushButton>(*window, "cmdHelp")->click();
    ptgx::frmHelp* help = window->helpWindow();
    ASSERT_TRUE(help);
    const ptgx::TwipsScale& scale = window->scale();
    const QRect text = help->txbHelpScreen->geometry();
    // The text box sits 120 twips from the client area's top and left edges and grows one for one
    // with the window, give or take a pixel of rounding.
    EXPECT_EQ(text.topLeft(), QPoint(scale.px(120), scale.px(120)));

    const int grow = scale.px(1500);
    help->resize(help->width() + grow, help->height() + grow);
    const QRect bigger = help->txbHelpScreen->geometry();
    EXPECT_EQ(bigger.topLeft(), text.topLeft());
    EXPECT_NEAR(bigger.width() - text.width(), grow, 1);
    EXPECT_NEAR(bigger.height() - text.height(), grow, 1);

    const QRect button = help->cmdClose->geometry();
    // The centre is taken over the client width plus the frame width, so the button is centred
    // across the whole window.
    EXPECT_NEAR(button.center().x(), (help->width() + scale.px(ptgx::frmHelp::kFrameWidth)) / 2.0, 2)
        << "centred in the window";
    // 800 twips above the window's bottom edge, which lies a frame below the client area.
    EXPECT_NEAR(button.top(), help->height() + scale.px(ptgx::frmHelp::kFrameHeight) - scale.px(800), 1);

    // Even at 1 by 1 the minimum width stays above the Close button's width, and the text box
    // width never goes negative.
    help->resize(1, 1);
    EXPECT_GE(help->txbHelpScreen->width(), 0);
    EXPECT_GE(help->width(), help->minimumWidth());
    EXPECT_GT(help->minimumWidth(), scale.px(ptgx::frmHelp::kCloseWidth));
}

} // namespace
