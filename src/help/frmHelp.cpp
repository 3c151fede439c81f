#include "frmHelp.h"

#include "help_text.h"
#include "support/enter_presses_button.h"
#include "support/own_colours.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace ptgx {

frmHelp::frmHelp(const QRect& mainWindowFrame, const TwipsScale& scale, const QString& onlineManualAddress,
    QWidget* parent)
    : QWidget(parent, Qt::Window), scale_(scale)
{
    setObjectName(QStringLiteral("frmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help screen for Pantoglyph"));
    UseOwnColours(this, QColor(192, 192, 192));

    // Close comes first in the tab order and so has the focus; Tab takes it to the text,
    // which then scrolls with the arrow keys, Page Up and Page Down.
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    txbHelpScreen = new QPlainTextEdit(this);
    txbHelpScreen->setObjectName(QStringLiteral("txbHelpScreen"));
    txbHelpScreen->setReadOnly(true);
    txbHelpScreen->setFocusPolicy(Qt::StrongFocus);
    txbHelpScreen->setTabChangesFocus(true);
    txbHelpScreen->setAccessibleName(QStringLiteral("Help text"));
    txbHelpScreen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txbHelpScreen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txbHelpScreen->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette textPalette = txbHelpScreen->palette();
    textPalette.setColor(QPalette::Base, Qt::white);
    textPalette.setColor(QPalette::Text, Qt::black);
    txbHelpScreen->setPalette(textPalette);
    QFont buttonFont = cmdClose->font();
    buttonFont.setPointSizeF(buttonFont.pointSizeF() * 9.75 / 8.25);
    cmdClose->setFont(buttonFont);
    setTabOrder(cmdClose, txbHelpScreen);
    cmdClose->setFocus();
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::hide);
    // Escape does what Close does, wherever the focus is in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);
    EnterPressesButton::installOn(this);

    helpText_ = BuildHelpText(onlineManualAddress);
    QString shown = helpText_;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txbHelpScreen->setPlainText(shown);

    // Over the main window: 200 in from each side, 480 below its top, 200 above its bottom.
    const int frameW = scale_.px(kFrameWidth);
    const int frameH = scale_.px(kFrameHeight);
    setMinimumSize(scale_.px(kCloseWidth + 1200), scale_.px(1080 + 1200) - frameH);
    const int width = mainWindowFrame.width() - scale_.px(400);
    const int height = mainWindowFrame.height() - scale_.px(680);
    move(mainWindowFrame.left() + scale_.px(200), mainWindowFrame.top() + scale_.px(480));
    resize(std::max(minimumWidth(), width - frameW), std::max(minimumHeight(), height - frameH));
    applyResizeRule();
}

void frmHelp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyResizeRule();
}

void frmHelp::applyResizeRule()
{
    if (isMinimized())
        return;
    // W and H are the outer size in twips: the client area and its frame.
    const double w = scale_.twips(width()) + kFrameWidth;
    const double h = scale_.twips(height()) + kFrameHeight;
    txbHelpScreen->setGeometry(
        scale_.px(120), scale_.px(120), std::max(0, scale_.px(w - 350)), std::max(0, scale_.px(h - 1080)));
    cmdClose->setGeometry(scale_.px((w - kCloseWidth) / 2.0), scale_.px(h - 800), scale_.px(kCloseWidth),
        scale_.px(kCloseHeight));
}

} // namespace ptgx
