// Writes pictures of the windows as the real display draws them, for a person to look
// at: the main window in both sizes and with JPG chosen, the help window, the "File exists"
// and "Convert single file" dialogs, a real batch run with its closing box, and the
// program-text failure box. Run it under a display (scripts/screenshot.sh uses Xvfb).
#include "app/frmMain.h"
#include "main_window_controls.h"
#include "app/qt_prompts.h"
#include "app/startup.h"
#include "support/desktop_launcher.h"
#include "text/program_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QColor>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

bool Save(QWidget* widget, const QString& path)
{
    QCoreApplication::processEvents();
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    ptgx::QtPrompts prompts;
    ptgx::DesktopLauncher launcher;
    const auto window = ptgx::StartPantoglyph(prompts, launcher);
    if (!window)
        return 1;
    prompts.setParentWidget(window.get());
    const ptgx::testing::MainWindowControls ui(*window);
    bool ok = Save(window.get(), out + "/main-small.png");

    ui.txbFolderForImages[0]->setText(QDir::homePath() + "/Pictures/holiday/");
    ui.txbFolderForImages[1]->setText(QDir::homePath() + "/Pictures/converted/");
    ui.cboFileFormat[0]->setCurrentIndex(1);
    ui.cboFileFormat[1]->setCurrentIndex(3);
    window->appendReport("beach.bmp -> beach.jpg [OK]\r\nNumber of BMP files converted: 1 (of 1 input)\r\n");
    ok &= Save(window.get(), out + "/main-jpg.png");

    // A format added after the first four: WEBP output shows the quality box too; the
    // input list open shows the later formats under the first ones (a popup is a window
    // of its own, so the screen is grabbed).
    ui.cboFileFormat[1]->setCurrentIndex(4);
    ok &= Save(window.get(), out + "/main-webp.png");
    ui.cboFileFormat[0]->showPopup();
    QEventLoop popupShown;
    QTimer::singleShot(300, [&] {
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        const bool saved = screen.save(out + "/main-input-list-open.png");
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(out + "/main-input-list-open.png"));
        ok &= saved;
        ui.cboFileFormat[0]->hidePopup();
        popupShown.quit();
    });
    popupShown.exec();
    ui.cboFileFormat[1]->setCurrentIndex(3);

    ui.chkLargeWindow->click();
    ok &= Save(window.get(), out + "/main-large.png");
    ui.chkLargeWindow->click();

    window->setConvertingFile("Converting file beach.bmp (1 of 7)", true);
    window->setProgress(1, 7);
    ok &= Save(window.get(), out + "/main-converting.png");
    window->setConvertingFile(QString(), false);

    window->openHelp();
    ok &= Save(window->helpWindow(), out + "/help.png");
    window->helpWindow()->hide();

    // Modal boxes and dialogs: each is grabbed once it is up, then closed (which skips or
    // cancels). The timer looks every 200 ms, so a run that takes a while before its box
    // comes up is waited for.
    const auto grabModal = [&](const QString& name, const std::function<void(QWidget*)>& before) {
        auto* timer = new QTimer(&app);
        QObject::connect(timer, &QTimer::timeout, [&, timer, name, before] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            timer->deleteLater();
            timer->stop();
            if (before)
                before(dialog);
            ok &= Save(dialog, out + "/" + name);
            dialog->close();
        });
        timer->start(200);
    };
    grabModal("dialog-file-exists.png", nullptr);
    ptgx::TargetExistsRequest exists;
    exists.entryFilepath = QDir::homePath() + "/Pictures/converted/beach.jpg";
    prompts.askTargetFileExists(exists);

    grabModal("dialog-convert-single-file.png", [](QWidget* dialog) {
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (QString(box->text()).remove(u'&') == "JPG" || QString(box->text()).remove(u'&') == "BMP")
                box->click();
    });
    ptgx::ConvertSingleFileRequest single;
    single.filepath = QDir::homePath() + "/Pictures/holiday/beach.png";
    prompts.askConvertSingleFile(single);

    grabModal("dialog-convert-single-file-webp.png", [](QWidget* dialog) {
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (QString(box->text()).remove(u'&') == "WEBP" || QString(box->text()).remove(u'&') == "TIFF")
                box->click();
    });
    single.filepath = QDir::homePath() + "/Pictures/scans/page.tiff";
    prompts.askConvertSingleFile(single);

    // A real batch run as a user makes it: three BMP files to JPG, with the closing box.
    {
        QTemporaryDir folder;
        QDir(folder.path()).mkdir("in");
        QDir(folder.path()).mkdir("out");
        for (int i = 1; i <= 3; ++i) {
            QImage image(320 * i, 200 * i, QImage::Format_RGB888);
            image.fill(QColor::fromHsv(100 * i, 180, 220));
            image.save(folder.path() + QString("/in/Photo %1.bmp").arg(i));
        }
        window->clearReport();
        ui.txbFolderForImages[0]->setText(folder.path() + "/in/");
        ui.txbFolderForImages[1]->setText(folder.path() + "/out/");
        ui.cboFileFormat[0]->setCurrentIndex(1);
        ui.cboFileFormat[1]->setCurrentIndex(3);
        grabModal("message-batch-done.png", nullptr);
        ui.cmdConvertFiles->click();
        ok &= Save(window.get(), out + "/main-after-batch.png");

        // A long report, kept at its end, with a line and a half selected.
        for (int i = 4; i <= 60; ++i)
            window->appendReport(QString("photo %1.bmp -> photo %1.jpg [OK]\r\n").arg(i));
        (void)window->reportText(); // shown now, not at the next repaint
        ui.txbReport->setSelection({ui.txbReport->lineCount() - 4, 6}, {ui.txbReport->lineCount() - 3, 13});
        ui.txbReport->setFocus();
        ok &= Save(window.get(), out + "/main-report-selection.png");
    }

    // The load failure box: grabbed and closed once it is up.
    QTimer::singleShot(500, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ok &= Save(box, out + "/message-load-failure.png");
            box->close();
        }
    });
    ptgx::LoadProgramText(prompts, "missing_text.dat", "/nonexistent");
    return ok ? 0 : 1;
}
