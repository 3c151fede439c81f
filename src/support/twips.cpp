/*
 * Converts between twips (1440 per inch) and pixels at a screen's logical dots per inch times a
 * scale factor, and works out that factor. ChooseScaleFactor enlarges a form until each control's
 * caption or entries, measured in its own font and style, fit the box it was given.
 * ScaleFactorThatFits gives the factor at which the whole form fits an available area.
 */
#include "twips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace ptgx {

// A non-positive dpi or factor falls back to 96 and 1, so px and twips never divide by zero.
TwipsScale::TwipsScale(double dotsPerInch, double factor)
    : dotsPerInch_(dotsPerInch > 0 ? dotsPerInch : 96.0), factor_(factor > 0 ? factor : 1.0)
{ }

int TwipsScale::px(double twips) const
{
    // At 96 dpi and factor 1, 300 twips give 300 * 96 / 1440 = 20 pixels.
    return static_cast<int>(std::lround(twips * dotsPerInch_ / 1440.0 * factor_));
}

double TwipsScale::twips(double pixels) const
{
    return pixels * 1440.0 / (dotsPerInch_ * factor_);
}

QRect TwipsScale::rect(int left, int top, int width, int height) const
{
    // Edges are rounded, not sizes, so neighbouring controls never overlap or drift apart.
    const int x = px(left);
    const int y = px(top);
    // At 96 dpi, left 100 and width 100 give x = lround(6.67) = 7 and a right edge of
    // lround(13.33) = 13, so width 6; a neighbour starting at 200 begins exactly at 13.
    return QRect(x, y, px(left + width) - x, px(top + height) - y);
}

double ScreenDotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

namespace {

// A caption as drawn: the "&" before a mnemonic letter takes no room ("&&" shows one).
QString ShownCaption(QString caption)
{
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Each '&' is dropped and the index then moves past the character that slid into its
        // place, so "&&" leaves one '&' and "Save &As" becomes "Save As".
        if (caption[i] == u'&')
            caption.remove(i, 1); // the character after it stays, even a second "&"
    }
    return caption;
}

} // namespace

int NeededWidth(const QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    const QStyle* style = widget->style();
    // Check boxes are tested before other buttons because they are buttons too; they also need
    // room for the indicator and its spacing.
    if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget)
            + metrics.horizontalAdvance(ShownCaption(check->text())) + 4;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return metrics.horizontalAdvance(ShownCaption(button->text())) + 12;
    }
    // Only a label with a buddy has its '&' removed before measuring.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return metrics.horizontalAdvance(label->buddy() ? ShownCaption(label->text()) : label->text()) + 2;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
        return widest + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget) + 12;
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return metrics.horizontalAdvance(edit->text()) + 8;
    return 0;
}

int NeededHeight(const QWidget* widget)
{
    const int text = QFontMetrics(widget->font()).height();
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QCheckBox*>(widget))
        return text;
    return text + 4; // buttons, lists and boxes need room for their frame
}

double ChooseScaleFactor(const std::vector<CaptionFit>& controls, double dotsPerInch)
{
    // Starting at 1 means controls are never shrunk; the 2% added at the end applies only when
    // some control needed more, so 1.2 becomes 1.224.
    double factor = 1.0;
    for (const CaptionFit& c : controls) {
        const double width = c.widthTwips * dotsPerInch / 1440.0;
        const double height = c.heightTwips * dotsPerInch / 1440.0;
        if (width > 0)
            factor = std::max(factor, NeededWidth(c.widget) / width);
        if (height > 0)
            factor = std::max(factor, NeededHeight(c.widget) / height);
    }
    // A little more than the exact fit, for rounding to whole pixels.
    return factor > 1.0 ? factor * 1.02 : factor;
}

double ScaleFactorThatFits(const QSize& available, int widthTwips, int heightTwips, double dotsPerInch)
{
    const double width = widthTwips * dotsPerInch / 1440.0;
    const double height = heightTwips * dotsPerInch / 1440.0;
    if (width <= 0 || height <= 0 || available.isEmpty())
        return 1.0;
    // The smaller ratio keeps both sides inside: 1280x720 available for a 9600x7200-twip form at
    // 96 dpi (640x480) gives min(2, 1.5) = 1.5, and the result may be below 1.
    return std::min(available.width() / width, available.height() / height);
}

} // namespace ptgx
