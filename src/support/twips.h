#pragma once
// Window geometry is written in twips (1440 to the inch). One scale turns twips into
// pixels for a whole window: pixels = twips x logical DPI / 1440 x k, with k >= 1 chosen
// so that the widest caption fits its control in the system font; below 1 only where the
// screen is too small for the window at 1.

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace ptgx {

class TwipsScale {
public:
    explicit TwipsScale(double dotsPerInch = 96.0, double factor = 1.0);

    int px(double twips) const; // rounded to whole pixels
    double twips(double pixels) const; // pixels back into scaled twips
    QRect rect(int left, int top, int width, int height) const;
    double factor() const { return factor_; }
    double dotsPerInch() const { return dotsPerInch_; }

private:
    double dotsPerInch_;
    double factor_;
};

// A control with a caption and the twips size it is laid out in.
struct CaptionFit {
    QWidget* widget;
    int widthTwips;
    int heightTwips;
};

// The logical DPI of the primary screen (96 without a screen).
double ScreenDotsPerInch();

// The smallest k >= 1 at which every caption fits its control's scaled twips size.
double ChooseScaleFactor(const std::vector<CaptionFit>& controls, double dotsPerInch);

// The largest k at which a window of the twips size (frame included) fits the screen's
// available area, given in pixels.
double ScaleFactorThatFits(const QSize& available, int widthTwips, int heightTwips, double dotsPerInch);

// Pixels a control needs to show its whole caption, in its own font and style.
int NeededWidth(const QWidget* widget);
int NeededHeight(const QWidget* widget);

} // namespace ptgx
