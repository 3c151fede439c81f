#pragma once
// The help window: the user manual as one scrollable, read-only text and a Close button.
// Close hides it; closing it through the frame deletes it, so the next opening builds
// the text and the position afresh.

#include "support/twips.h"

#include <QRect>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace ptgx {

class frmHelp : public QWidget {
    Q_OBJECT

public:
    // The frame size around the client area, in twips, that the size rules count.
    static constexpr int kFrameWidth = 120;
    static constexpr int kFrameHeight = 405;
    static constexpr int kCloseWidth = 1215;
    static constexpr int kCloseHeight = 315;

    // Placed over the main window whose outer geometry (pixels) is given.
    frmHelp(const QRect& mainWindowFrame, const TwipsScale& scale, const QString& onlineManualAddress,
        QWidget* parent);

    QString helpText() const { return helpText_; } // with its CR LF line ends

    QPlainTextEdit* txbHelpScreen = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyResizeRule();

    TwipsScale scale_;
    QString helpText_;
};

} // namespace ptgx
