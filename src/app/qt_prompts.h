#pragma once
// The program's message boxes and dialogs on Qt: QMessageBox, QFileDialog and the two
// modal dialogs of the program.

#include "support/prompts.h"

#include <QPointer>
#include <QWidget>

namespace ptgx {

class frmConvertSingleFile;

class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) { }
    // The window the boxes and dialogs belong to (the main window once it exists).
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    QWidget* parentWidget() const { return parent_; }

    MessageAnswer message(
        const QString& title, const QString& text, MessageIcon icon, MessageButtons buttons) override;
    QString openFile(const QString& title, const QString& filter) override;
    QString openFileInFolder(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& prompt) override;
    TargetExistsResult askTargetFileExists(
        const TargetExistsRequest& request) override; // qt_prompts_target.cpp
    ConvertSingleFileChoice askConvertSingleFile(
        const ConvertSingleFileRequest& request) override; // qt_prompts_single.cpp

private:
    QPointer<QWidget> parent_;
    QPointer<frmConvertSingleFile> singleFileDialog_; // made at its first showing, then kept
};

// "Description|*.a;*.b" (pairs, bar-separated) in Qt's form "Description (*.a *.b)".
QString QtFileFilter(const QString& filter);

} // namespace ptgx
