#pragma once
// A label that stands for a web link: a click, Enter or Space activates it, Tab reaches
// it, a frame shows that it has the focus, and screen readers announce it as a link.

#include <QLabel>

namespace ptgx {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace ptgx
