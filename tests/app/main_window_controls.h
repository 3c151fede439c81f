/*
 * Finds each main-window control the tests use once, by name through Control<T>, and keeps raw
 * pointers to them. Controls that come in pairs are held in two-element arrays: index 0 is the
 * input side and index 1 the output side, as the tests use them. The tests declare this struct
 * after the window, so it never outlives the widgets it points into.
 */
#pragma once
// The main window's controls, found by name once, under the names the window gives them.

#include "app/report_view.h"
#include "find_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <array>

namespace ptgx::testing {

struct MainWindowControls {
    // Every lookup happens here, once. cmdClearFolderForImages is looked up at indexes 0, 1 and 2,
    // and each pair at 0 and 1.
    explicit MainWindowControls(const QWidget& window)
        : cmdConvertSingleFile(Control<QPushButton>(window, "cmdConvertSingleFile")),
          lblTopLine(Control<QLabel>(window, "lblTopLine")),
          cmdStop(Control<QPushButton>(window, "cmdStop")),
          cmdFolderForImages(pair<QPushButton>(window, "cmdFolderForImages")),
          txbFolderForImages(pair<QLineEdit>(window, "txbFolderForImages")),
          cmdClearFolderForImages {Control<QPushButton>(window, "cmdClearFolderForImages", 0),
              Control<QPushButton>(window, "cmdClearFolderForImages", 1),
              Control<QPushButton>(window, "cmdClearFolderForImages", 2)},
          lblFileFormat(pair<QLabel>(window, "lblFileFormat")),
          cboFileFormat(pair<QComboBox>(window, "cboFileFormat")),
          cmdList(pair<QPushButton>(window, "cmdList")),
          lblQuality(Control<QLabel>(window, "lblQuality")),
          txbQuality(Control<QLineEdit>(window, "txbQuality")),
          chkWarnOnOverwrite(Control<QCheckBox>(window, "chkWarnOnOverwrite")),
          chkViewMultipleInBrowser(Control<QCheckBox>(window, "chkViewMultipleInBrowser")),
          chkLargeWindow(Control<QCheckBox>(window, "chkLargeWindow")),
          cmdConvertFiles(Control<QPushButton>(window, "cmdConvertFiles")),
          txbReport(Control<ReportView>(window, "txbReport")),
          cmdSaveState(pair<QPushButton>(window, "cmdSaveState")),
          cmdHelp(Control<QPushButton>(window, "cmdHelp")),
          cmdQuit(Control<QPushButton>(window, "cmdQuit")),
          lblCopyrightNotice(Control<QLabel>(window, "lblCopyrightNotice")),
          lblOrrindale(Control<QLabel>(window, "lblOrrindale")),
          lblOnlineDocumentation(Control<QLabel>(window, "lblOnlineDocumentation")),
          cmdCopyToClipboard(Control<QPushButton>(window, "cmdCopyToClipboard")),
          lblConvertingFile(Control<QLabel>(window, "lblConvertingFile")),
          prgConverting(Control<QProgressBar>(window, "prgConverting"))
    { }

    QPushButton* cmdConvertSingleFile;
    QLabel* lblTopLine;
    QPushButton* cmdStop;
    std::array<QPushButton*, 2> cmdFolderForImages;
    std::array<QLineEdit*, 2> txbFolderForImages;
    std::array<QPushButton*, 3> cmdClearFolderForImages; // 2 is "Clear report window"
    std::array<QLabel*, 2> lblFileFormat;
    std::array<QComboBox*, 2> cboFileFormat;
    std::array<QPushButton*, 2> cmdList;
    QLabel* lblQuality;
    QLineEdit* txbQuality;
    QCheckBox* chkWarnOnOverwrite;
    QCheckBox* chkViewMultipleInBrowser;
    QCheckBox* chkLargeWindow;
    QPushButton* cmdConvertFiles;
    ReportView* txbReport;
    std::array<QPushButton*, 2> cmdSaveState;
    QPushButton* cmdHelp;
    QPushButton* cmdQuit;
    QLabel* lblCopyrightNotice;
    QLabel* lblOrrindale;
    QLabel* lblOnlineDocumentation;
    QPushButton* cmdCopyToClipboard;
    QLabel* lblConvertingFile;
    QProgressBar* prgConverting;

private:
    // Builds a two-element array from the controls at indexes 0 and 1 of the same name.
    template <typename T> static std::array<T*, 2> pair(const QWidget& window, const char* name)
    {
        return {Control<T>(window, name, 0), Control<T>(window, name, 1)};
    }
};

} // namespace ptgx::testing
