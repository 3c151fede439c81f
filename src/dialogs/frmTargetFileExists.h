#pragma once
// The modal "File exists" window: shows the existing output path and offers to
// overwrite it, write under a typed name, skip the file or cancel the run (the last
// hidden in a single-file run). The decisions live in TargetFileExistsLogic.

#include "dialogs/target_file_exists_logic.h"
#include "support/twips.h"

#include <QDialog>
#include <QRect>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ptgx {

class frmTargetFileExists : public QDialog {
    Q_OBJECT
public:
    // Heights of the window in twips for the two forms, and its width.
    static constexpr int kHeightSingleFileTwips = 3000;
    static constexpr int kHeightBatchTwips = 3420;
    static constexpr int kWidthTwips = 5190;

    // Geometry in twips goes through scale, the main window's when it has one, so both
    // windows share one factor.
    frmTargetFileExists(Prompts& prompts, QWidget* parent = nullptr,
        const TwipsScale& scale = TwipsScale(ScreenDotsPerInch()));

    // Shows the window modally for one existing output file, placed at the bottom
    // right of the main window, and hands back the choice. Closed without Continue:
    // skip this file.
    TargetExistsResult ask(const TargetExistsRequest& request, const QRect& mainWindowFrame);

    // The steps of ask() apart, for tests that drive the widgets: prepare a showing,
    // show() it, act, read result().
    void prepareShowing(const TargetExistsRequest& request, const QRect& mainWindowFrame);
    const TargetExistsResult& result() const { return logic_.result(); }
    int heightTwips() const { return heightTwips_; }

    // Twips to pixels.
    int twips(int value) const { return scale_.px(value); }

    QLineEdit* txbFilepath = nullptr;
    QLabel* lblFileExists = nullptr;
    QRadioButton* optOverwrite = nullptr;
    QRadioButton* optChooseFilename = nullptr;
    QRadioButton* optCancelOperationThisFile = nullptr;
    QRadioButton* optCancelOperationAllFiles = nullptr;
    QPushButton* cmdContinue = nullptr;
    QLabel* lblEditFilename = nullptr;

protected:
    // The option group is one stop for Tab and Shift+Tab: the unselected options are
    // passed over (arrow keys move between them).
    bool focusNextPrevChild(bool next) override;

private:
    void place(QWidget* widget, int left, int top, int width, int height);
    void optionSelected(TargetChoice choice);
    void cmdContinue_Click();
    TargetChoice selectedChoice() const;

    Prompts& prompts_;
    TwipsScale scale_;
    TargetFileExistsLogic logic_;
    int heightTwips_ = kHeightBatchTwips;
};

} // namespace ptgx
