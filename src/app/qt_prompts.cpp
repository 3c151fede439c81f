/*
 * Carries out the program's prompts with Qt's stock widgets. Message boxes turn the program's icon
 * and button kinds into QMessageBox settings, and the clicked button back into an answer. The file
 * and folder pickers call QFileDialog's static functions, owned by the parent window. File filters
 * arrive as bar-separated description and pattern pairs, and QtFileFilter rewrites them into Qt's
 * double-semicolon form before any dialog sees them.
 */
#include "qt_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ptgx {

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Steps over description and pattern pairs; a lone description at the end is handled after the
    // loop. Example: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        const QString shownPatterns = QStringLiteral("(") + patterns.trimmed() + u')';
        // A description that already shows its patterns ("State files (*.sta)") keeps
        // them once; Qt reads the patterns from the last parentheses.
        if (parts[i].trimmed().endsWith(shownPatterns))
            entries << parts[i].trimmed();
        else
            entries << parts[i] + u' ' + shownPatterns;
    }
    // An odd trailing piece is kept as it stands unless it is empty. For example, "A|*.a|" splits
    // into three parts, and the empty last one is dropped.
    if (parts.size() % 2 == 1 && !parts.back().isEmpty())
        entries << parts.back();
    return entries.join(QStringLiteral(";;"));
}

MessageAnswer QtPrompts::message(
    const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    QString shown = text;
    // CR LF pairs are reduced to LF before the text is set, and plain text format stops Qt from
    // taking the text as rich text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default button, so Enter answers Yes.
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    // exec returns the standard button that was clicked, or another value when the box is closed
    // without one.
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Ok: return MessageAnswer::Ok;
    default:
        // Closed through the frame or Escape: the answer that does nothing.
        return buttons == MessageButtons::Ok   ? MessageAnswer::Ok
            : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                               : MessageAnswer::Cancel;
    }
}

QString QtPrompts::openFile(const QString& title, const QString& filter)
{
    // An empty folder is passed on, so both open dialogs share the filter conversion.
    return openFileInFolder(title, filter, QString());
}

// Returns an empty string when the user cancels.
QString QtPrompts::openFileInFolder(const QString& title, const QString& filter, const QString& folder)
{
    // Without a folder Qt opens the dialog where the last one was left.
    return QFileDialog::getOpenFileName(parent_, title, folder, QtFileFilter(filter));
}

QString QtPrompts::saveFile(const QString& title, const QString& filter)
{
    // No extension is added, and the caller asks about overwriting itself.
    return QFileDialog::getSaveFileName(
        parent_, title, QString(), QtFileFilter(filter), nullptr, QFileDialog::DontConfirmOverwrite);
}

QString QtPrompts::browseForFolder(const QString& prompt)
{
    // Only folders are listed; an empty result means the dialog was cancelled.
    return QFileDialog::getExistingDirectory(parent_, prompt, QString(), QFileDialog::ShowDirsOnly);
}

} // namespace ptgx
