// Captions stay readable whatever the desktop's palette: the windows paint their own
// backgrounds, so under a light and under a dark platform palette a picture of each
// window is taken and every caption, check box, option and link is measured against
// the background around it (WCAG contrast, at least 4.5:1). With PTGX_SCREENSHOT_DIR
// set, the pictures are kept there for a person to look at.
#include "app/frmMain.h"
#include "dialogs/frmTargetFileExists.h"
#include "main_window_controls.h"
#include "ptgx_textstore.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "single/frmConvertSingleFile.h"
#include "support/own_colours.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using ptgx::testing::RecordingLauncher;
using ptgx::testing::ScriptedPrompts;

// A dark desktop palette as theme tools set it: light text on dark grey.
QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(Qt::white);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return dark;
}

// Where a control draws its caption, in window coordinates: check boxes and options
// without their mark, which has the desktop's own colours.
QRect CaptionArea(const QWidget* control, const QWidget* window)
{
    QRect area = control->rect();
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(control);
        const bool check = qobject_cast<const QCheckBox*>(control) != nullptr;
        area = control->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, control);
    }
    return QRect(control->mapTo(window, area.topLeft()), area.size());
}

// The contrast of a caption's ink against its background: the background is the most
// common colour of the area, the ink the colour that stands out most from it.
double MeasuredContrast(const QImage& picture, const QRect& area)
{
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    double best = 1.0;
    for (const auto& [colour, count] : counts)
        best = std::max(best, ptgx::ContrastRatio(QColor(background), QColor(colour)));
    return best;
}

struct Measured {
    std::string name;
    double contrast;
};

// Every visible caption of window with text (or only the one named `only`), measured
// on a picture of the window.
std::vector<Measured> MeasureCaptions(QWidget* window, const QString& pictureName, const QString& only = {})
{
    QCoreApplication::processEvents();
    const qreal ratio = window->devicePixelRatioF();
    QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    picture = picture.scaled(qRound(picture.width() / ratio), qRound(picture.height() / ratio));
    if (const QByteArray dir = qgetenv("PTGX_SCREENSHOT_DIR"); !dir.isEmpty())
        picture.save(QString::fromLocal8Bit(dir) + u'/' + pictureName + QStringLiteral(".png"));
    std::vector<Measured> measured;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (const auto* check = qobject_cast<QCheckBox*>(control))
            text = check->text();
        else if (const auto* option = qobject_cast<QRadioButton*>(control))
            text = option->text();
        else
            continue;
        if (text.trimmed().isEmpty() || !control->isVisibleTo(window)
            || (!only.isEmpty() && control->objectName() != only))
            continue;
        measured.push_back({(pictureName + u' ' + control->objectName() + u' ' + text).toStdString(),
            MeasuredContrast(picture, CaptionArea(control, window))});
    }
    return measured;
}

class PaletteContrastTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_GT(ptgx_lt(PTGX_PROGRAM_TEXT_FILE, 0), 0);
        saved_ = QApplication::palette();
        QApplication::setPalette(dark() ? DarkPalette() : QApplication::style()->standardPalette());
    }
    void TearDown() override { QApplication::setPalette(saved_); }
    bool dark() const { return GetParam(); }
    QString paletteName() const { return dark() ? QStringLiteral("dark") : QStringLiteral("light"); }

    void expectReadable(const std::vector<Measured>& measured, std::size_t atLeast)
    {
        EXPECT_GE(measured.size(), atLeast) << "captions found";
        for (const Measured& m : measured) {
            EXPECT_GE(m.contrast, 4.5) << m.name;
            std::printf("%-70.70s %5.2f:1\n", m.name.c_str(), m.contrast);
        }
    }

    ScriptedPrompts prompts;
    RecordingLauncher launcher;

private:
    QPalette saved_;
};

TEST_P(PaletteContrastTest, MainWindowCaptionsAreReadable)
{
    frmMain window(prompts, launcher);
    window.startUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const ptgx::testing::MainWindowControls ui(window);
    window.selectFormatPosition(1, 3); // JPG shows "Quality:"
    ui.cmdConvertSingleFile->setFocus();
    expectReadable(MeasureCaptions(&window, QStringLiteral("main-") + paletteName()), 9);
    // The progress line of a run, over the top row.
    window.setConvertingFile(QStringLiteral("Converting file beach.bmp ..."), true);
    expectReadable(
        MeasureCaptions(&window, QStringLiteral("main-converting-") + paletteName(), "lblConvertingFile"), 1);
}

TEST_P(PaletteContrastTest, SingleFileDialogCaptionsAreReadable)
{
    ptgx::frmConvertSingleFile dialog(prompts, ptgx::TwipsScale(ptgx::ScreenDotsPerInch(), 1.0));
    dialog.txbFile->setText(QStringLiteral("/pictures/beach.bmp"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.chkJPG->setChecked(true); // shows the quality row
    dialog.cmdCancel->setFocus();
    expectReadable(MeasureCaptions(&dialog, QStringLiteral("single-") + paletteName()), 9);
}

TEST_P(PaletteContrastTest, FileExistsDialogCaptionsAreReadable)
{
    ptgx::frmTargetFileExists dialog(prompts);
    ptgx::TargetExistsRequest request;
    request.entryFilepath = QStringLiteral("/pictures/beach.jpg");
    request.backColor = 0xFFFFC0;
    dialog.prepareShowing(request, QRect(100, 100, 900, 700));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.cmdContinue->setFocus();
    expectReadable(MeasureCaptions(&dialog, QStringLiteral("file-exists-") + paletteName()), 5);
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, PaletteContrastTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Dark" : "Light"; });

} // namespace
