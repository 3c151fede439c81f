/*
 * Walks every widget below the window, at any depth, and switches bold off in the fonts of labels,
 * buttons, line and text editors and drop-down lists; other kinds are left alone.
 */
#include "normal_fonts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace ptgx {

void UseNormalFonts(QWidget* window)
{
    if (window == nullptr)
        return;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        const bool plainKind = qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child)
            || qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child)
            || qobject_cast<QPlainTextEdit*>(child) || qobject_cast<QTextEdit*>(child);
        if (!plainKind || !child->font().bold())
            continue;
        // A copy of the widget's own font keeps its family and size, so only the weight changes.
        QFont font = child->font();
        font.setBold(false);
        child->setFont(font);
    }
}

} // namespace ptgx
