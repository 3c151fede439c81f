#pragma once
// The modal "Convert single file" dialog: shows the chosen file, collects the output
// formats, the quality range (for JPG, WEBP and AVIF) and two options. It is made once and hidden between
// showings, so the quality texts, the step and "View in browser" carry over; each
// showing clears the format boxes and checks "Warn on overwrite".

#include "support/prompts.h"
#include "support/twips.h"

#include <QDialog>
#include <QRect>
#include <array>
#include <utility>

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
    // The formats after the first three, in a second column.
    QCheckBox* chkWEBP;
    QCheckBox* chkAVIF;
    QCheckBox* chkTIFF;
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
    // A box of a format that takes a quality changed: the quality row shows while one is
    // checked.
    void qualityFormatToggled();
    // Every output format's box, in the order of the format table.
    std::array<std::pair<ImageFormat, QCheckBox*>, 6> formatBoxes() const;
    void focusDoItWhileVisible();
    void setWindowHeightTwips(int twips);

    Prompts& prompts_;
    TwipsScale scale_;
    SingleFileDialogPlacement placement_;
    int qualityFrom_ = 0, qualityTo_ = 0, qualityStep_ = 0; // the range of the last "Convert file"
};

} // namespace ptgx
