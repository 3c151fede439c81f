/*
 * Computes WCAG relative luminance and contrast ratio from a colour's sRGB channels, and uses them
 * to choose black or white text for a window that paints its own background.
 */
#include "own_colours.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ptgx {

namespace {

double Linear(double channel)
{
    // Undoes the sRGB gamma of a channel in 0..1: channels up to 0.04045 are linear, the rest
    // follow the 2.4 power curve.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(const QColor& colour)
{
    return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF())
        + 0.0722 * Linear(colour.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 added to both luminances keeps the ratio finite: white against black gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void UseOwnColours(QWidget* window, const QColor& background)
{
    // Black on a light background, white on a dark one: whichever stands out more.
    const bool light = ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white);
    const QColor text = light ? QColor(Qt::black) : QColor(Qt::white);
    const QColor dimmed = light ? QColor(80, 80, 80) : QColor(200, 200, 200);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Active, QPalette::WindowText, text);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    window->setPalette(palette);
    // Without auto-fill, the Window colour set above would not be painted behind the widget.
    window->setAutoFillBackground(true);
}

} // namespace ptgx
