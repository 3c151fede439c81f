// The Qt boxes and dialogs behind the prompts, shown for real and answered from a timer:
// filters, the folder a file dialog opens in, plain-text message boxes and where the
// convert-single-file dialog stands. Run on the offscreen platform, and the placement
// test again under a window manager (under_window_manager.sh).
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "app/qt_prompts.h"
#include "app/start_arguments.h"
#include "recording_launcher.h"
#include "single/frmConvertSingleFile.h"
#include "ptgx_textstore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `act` on the modal window once it is up (the dialogs run their own event loop).
void WhenModalIsUp(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(10, qApp, [act] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            act(modal);
        else
            WhenModalIsUp(act);
    });
}

struct FilterCase {
    const char* filter;
    const char* shown;
};

TEST(QtFileFilter, ShowsEachEntrysPatternsOnce)
{
    const FilterCase cases[] = {
        {"State files (*.sta)|*.sta", "State files (*.sta)"},
        {"BMP, GIF, JPG and PNG|*.bmp;*.gif;*.jpg;*.png", "BMP, GIF, JPG and PNG (*.bmp *.gif *.jpg *.png)"},
        {"Pictures|*.png|All (*)|*", "Pictures (*.png);;All (*)"},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(ptgx::QtFileFilter(QString::fromLatin1(c.filter)), QString::fromLatin1(c.shown))
            << c.filter;
}

TEST(QtPromptsDialogs, TheOpenDialogStartsInTheFolderGivenElseWhereTheLastOneWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString last = dir.path() + QStringLiteral("/last");
    const QString input = dir.path() + QStringLiteral("/input");
    ASSERT_TRUE(QDir().mkpath(last) && QDir().mkpath(input));
    QFile state(last + QStringLiteral("/a.sta"));
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    state.close();

    ptgx::QtPrompts prompts;
    // A file picked in one folder...
    WhenModalIsUp([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        dialog->setDirectory(last);
        dialog->selectFile(last + QStringLiteral("/a.sta"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(prompts.openFile(QStringLiteral("Restore"), QStringLiteral("State files (*.sta)|*.sta")),
        last + QStringLiteral("/a.sta"));

    // ...then the open dialog without and with a folder of its own.
    QStringList openedIn;
    const auto note = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        openedIn << dialog->directory().absolutePath();
        dialog->reject();
    };
    WhenModalIsUp(note);
    EXPECT_TRUE(prompts.openFileInFolder(QStringLiteral("Convert"), QStringLiteral("Images|*.png"), QString())
                    .isEmpty());
    WhenModalIsUp(note);
    EXPECT_TRUE(
        prompts.openFileInFolder(QStringLiteral("Convert"), QStringLiteral("Images|*.png"), input).isEmpty());
    EXPECT_EQ(openedIn.join(u'|').toStdString(), QStringList({last, input}).join(u'|').toStdString());
}

TEST(QtPromptsDialogs, MessageBoxesShowNamesAsPlainText)
{
    ptgx::QtPrompts prompts;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    WhenModalIsUp([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        shown = box->text();
        format = box->textFormat();
        box->accept();
    });
    prompts.message(QStringLiteral("Error"), QStringLiteral("<b>Big & bold.jpg"),
        ptgx::MessageIcon::Exclamation, ptgx::MessageButtons::Ok);
    EXPECT_EQ(shown, "<b>Big & bold.jpg");
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(QtPromptsDialogs, TheSingleFileDialogStandsInTheSamePlaceAtEveryShowing)
{
    ASSERT_GT(ptgx_lt(PTGX_PROGRAM_TEXT_FILE, 0), 0);
    ptgx::QtPrompts prompts;
    ptgx::testing::RecordingLauncher launcher;
    frmMain window(prompts, launcher);
    const ptgx::testing::MainWindowControls ui(window);
    prompts.setParentWidget(&window);
    window.startUp();
    // Under a window manager the window moves into its frame after it is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<QRect> places;
    int clientWidth = 0;
    const auto noteAndCancel = [&](QWidget* modal) {
        auto* dialog = qobject_cast<ptgx::frmConvertSingleFile*>(modal);
        ASSERT_TRUE(dialog);
        // Where the window system put its client area, once it is on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        places.push_back(dialog->geometry());
        clientWidth = dialog->width();
        dialog->move(dialog->pos() + QPoint(40, 60)); // the user moves it away
        dialog->cmdCancel->click();
    };
    ptgx::ConvertSingleFileRequest request;
    request.filepath = QStringLiteral("/pictures/photo.png");
    for (int showing = 0; showing < 3; ++showing) {
        WhenModalIsUp(noteAndCancel);
        EXPECT_FALSE(prompts.askConvertSingleFile(request).proceed);
    }
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
    // Over the input folder box, just below the hint line.
    const QRect box = ui.txbFolderForImages[0]->geometry();
    EXPECT_EQ(clientWidth, box.width());
}

TEST(QtPromptsDialogs, TheSingleFileDialogOfAFileNamedAtStartStandsWhereItsButtonPutsIt)
{
    ASSERT_GT(ptgx_lt(PTGX_PROGRAM_TEXT_FILE, 0), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(photo, "PNG"));

    ptgx::QtPrompts prompts;
    ptgx::testing::RecordingLauncher launcher;
    frmMain window(prompts, launcher);
    prompts.setParentWidget(&window);
    // As the program does with `pantoglyph FILE`: the file is taken up as the window opens.
    window.startUp();
    ptgx::ApplyStartArgumentsWhenShown(window, {photo});

    std::vector<QRect> places;
    const auto noteAndCancel = [&](QWidget* modal) {
        auto* dialog = qobject_cast<ptgx::frmConvertSingleFile*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        places.push_back(dialog->geometry());
        dialog->cmdCancel->click();
    };
    WhenModalIsUp(noteAndCancel);
    QTRY_COMPARE(places.size(), std::size_t(1));
    // Then the same file through the button's road.
    ptgx::ConvertSingleFileRequest request;
    request.filepath = photo;
    WhenModalIsUp(noteAndCancel);
    EXPECT_FALSE(prompts.askConvertSingleFile(request).proceed);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], places[1]);
}

} // namespace
