#pragma once
// The modal "Convert single file" dialog: shows the chosen file, collects the output
// formats, the JPG quality range and two options. It is made once and hidden between
// showings, so the quality texts, the step and "View in browser" carry over; each
// showing clears the format boxes and checks "Warn on overwrite".

#include "support/prompts.h"
#include "support/twips.h"

#include <QDialog>
#include <QRect>
#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ptgx {

// Where the main window stands, so the dialog opens over its input-folder box.
// All in pixels: the main window's client area on the screen, the others inside it.
struct SingleFileDialogPlacement {
    QRect mainWindow;
    int topLineTop = 0; // top of the main window's hint line
    QRect inputFolderBox; // the main window's input-folder box
};

class frmConvertSingleFile : public QDialog {
    Q_OBJECT
public:
    // Messages of the checks go through `prompts`; the geometry follows `scale`, the
    // main window's, so both windows grow alike with a wide system font.
    explicit frmConvertSingleFile(Prompts& prompts, const TwipsScale& scale = TwipsScale(ScreenDotsPerInch()),
        QWidget* parent = nullptr);

    // Shows the dialog modally for one file and returns what the user chose.
    ConvertSingleFileChoice ask(
        const ConvertSingleFileRequest& request, const SingleFileDialogPlacement& placement);

    // What the dialog holds now (meaningful after it was closed).
    ConvertSingleFileChoice choice() const;

    // Public fields, as the caller sets and reads them.
    bool blnProceed = false;
    QString strFilepath;
    int intMinQuality = 10;
    int intMaxQuality = 100;

    // The controls; tests drive them directly.
    QLineEdit* txbFile;
    std::array<QLabel*, 2> lblToBeConvertedTo;
    QCheckBox* chkBMP;
    QCheckBox* chkPNG;
    QCheckBox* chkJPG;
    QFrame* fraQuality;
    QLabel* lblQuality;
    std::array<QLineEdit*, 2> txbQuality;
    QLabel* lblTo;
    QLabel* lblStep;
    QComboBox* cboStep;
    QCheckBox* chkWarnOnOverwrite;
    QCheckBox* chkViewInBrowser;
    QPushButton* cmdDoIt;
    QPushButton* cmdCancel;

    const TwipsScale& scale() const { return scale_; }

    // Window heights in twips, without and with the quality row.
    static constexpr int kShortHeightTwips = 2500;
    static constexpr int kTallHeightTwips = 3000;

public slots:
    void cmdDoIt_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Activate();
    void chkJPG_Toggled(bool checked);
    void focusDoItWhileVisible();
    void setWindowHeightTwips(int twips);

    Prompts& prompts_;
    TwipsScale scale_;
    SingleFileDialogPlacement placement_;
    int qualityFrom_ = 0, qualityTo_ = 0, qualityStep_ = 0; // the range of the last "Convert file"
};

} // namespace ptgx
