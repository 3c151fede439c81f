#pragma once
// A window that paints its own background sets its own text colour too, so its captions
// stay readable whatever the desktop's palette: a dark theme's white text on a window's
// own light background would not be.

#include <QColor>

class QWidget;

namespace ptgx {

// WCAG relative luminance of a colour (0 black to 1 white).
double RelativeLuminance(const QColor& colour);
// WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& a, const QColor& b);

// Gives window (and so every caption, check box and option in it that does not set its
// own) the background and a text colour of at least 7:1 against it; disabled captions
// get a dimmer colour that still stands out from the background.
void UseOwnColours(QWidget* window, const QColor& background);

} // namespace ptgx
