/*
 * A modal dialog that asks which formats one file is to be converted to and, for formats that take
 * a quality, a quality range and step. ask() stores the path, the quality bounds and the
 * placement, then runs exec(); choice() reads the result back afterwards. Each time the program
 * shows the dialog, Form_Activate places it over the main window and clears every format box,
 * disabling the box for the file's own format. Toggling a quality format shows or hides the
 * quality row and changes the height. Convert file validates the entries through
 * CheckSingleFileEntries and stores the parsed qualities and accepts only when the check passes.
 */
#include "single/frmConvertSingleFile.h"

#include "single/single_file_checks.h"
#include "support/list_stepper.h"
#include "support/named_list_accessible.h"
#include "support/normal_fonts.h"
#include "support/own_colours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <optional>

namespace ptgx {

namespace {

// The window heights count the title bar and the frame; Qt sizes the client area.
// This allowance leaves the same margin under the buttons as left of the boxes.
constexpr int kTitleAndFrameTwips = 355;
// Width of the dialog when no main window tells it otherwise.
constexpr int kDefaultWidthTwips = 5675;

// Mirroring the layout direction puts the box to the right of its caption, so the two option boxes
// can be aligned on their right edges.
QCheckBox* CheckBoxWithBoxOnTheRight(const QString& caption, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

} // namespace

// Lays out every widget in twips at the short height, without the quality row. Form_Activate later
// fits the width and the right-hand controls to the main window.
frmConvertSingleFile::frmConvertSingleFile(Prompts& prompts, const TwipsScale& scale, QWidget* parent)
    : QDialog(parent), prompts_(prompts), scale_(scale)
{
    // Converts a twip rectangle to pixels through scale_, so every position below is given in
    // twips.
    const auto Place = [this](QWidget* widget, int left, int top, int width, int height) {
        widget->setGeometry(scale_.rect(left, top, width, height));
    };
    setWindowTitle(QStringLiteral("Convert single file"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    UseOwnColours(this, QColor(192, 255, 255));

    // Placeholder text only; ask() puts the real path in before exec().
    txbFile = new QLineEdit(QStringLiteral("Text1"), this);
    txbFile->setReadOnly(true);
    Place(txbFile, 105, 105, 5370, 330);

    lblToBeConvertedTo[0] = new QLabel(QStringLiteral("to be converted to"), this);
    Place(lblToBeConvertedTo[0], 105, 525, 2325, 330);
    lblToBeConvertedTo[1] = new QLabel(QStringLiteral("(check one or more):"), this);
    Place(lblToBeConvertedTo[1], 105, 840, 2325, 330);

    chkBMP = new QCheckBox(QStringLiteral("&BMP"), this);
    Place(chkBMP, 105, 1155, 960, 330);
    chkPNG = new QCheckBox(QStringLiteral("&PNG"), this);
    Place(chkPNG, 105, 1470, 960, 330);
    chkJPG = new QCheckBox(QStringLiteral("&JPG"), this);
    Place(chkJPG, 105, 1785, 855, 330);
    chkWEBP = new QCheckBox(QStringLiteral("W&EBP"), this);
    Place(chkWEBP, 1155, 1155, 960, 330);
    chkAVIF = new QCheckBox(QStringLiteral("AV&IF"), this);
    Place(chkAVIF, 1155, 1470, 960, 330);
    chkTIFF = new QCheckBox(QStringLiteral("&TIFF"), this);
    Place(chkTIFF, 1155, 1785, 960, 330);

    // The quality row lives in one frame, so a single setVisible shows or hides all of it. The
    // children's positions are relative to the frame.
    fraQuality = new QFrame(this);
    fraQuality->setFrameShape(QFrame::NoFrame);
    Place(fraQuality, 105, 2100, 3480, 435);
    lblQuality = new QLabel(QStringLiteral("&Quality:"), fraQuality);
    Place(lblQuality, 0, 45, 855, 330);
    txbQuality[0] = new QLineEdit(QStringLiteral("90"), fraQuality);
    Place(txbQuality[0], 870, 0, 500, 360);
    lblTo = new QLabel(QStringLiteral("t&o"), fraQuality);
    Place(lblTo, 1430, 45, 330, 330);
    txbQuality[1] = new QLineEdit(fraQuality);
    Place(txbQuality[1], 1680, 0, 500, 360);
    for (QLineEdit* box : txbQuality)
        box->setMaxLength(3);
    lblStep = new QLabel(QStringLiteral("&step"), fraQuality);
    Place(lblStep, 2200, 45, 540, 330);
    cboStep = new QComboBox(fraQuality);
    InstallNamedListAccessibility();
    cboStep->setAccessibleName(QStringLiteral("JPG quality step")); // before its items
    cboStep->addItems(
        {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")});
    // Starts on the second item, a step of 10.
    cboStep->setCurrentIndex(1);
    Place(cboStep, 2700, 0, 645, 360);
    // Hidden until a format that takes a quality is checked; qualityFormatToggled shows it.
    fraQuality->hide();

    chkWarnOnOverwrite = CheckBoxWithBoxOnTheRight(QStringLiteral("&Warn on overwrite"), this);
    Place(chkWarnOnOverwrite, 3150, 630, 2325, 330);
    chkViewInBrowser = CheckBoxWithBoxOnTheRight(QStringLiteral("&View in browser"), this);
    Place(chkViewInBrowser, 3150, 945, 2325, 330);

    // Enter in a box, a check box or the step list means "Convert file"; a button
    // that has the focus takes Enter for itself.
    cmdDoIt = new QPushButton(QStringLiteral("&Convert file"), this);
    Place(cmdDoIt, 3675, 1260, 1800, 360);
    cmdDoIt->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("C&ancel"), this);
    Place(cmdCancel, 3675, 1680, 1800, 360);

    lblQuality->setBuddy(txbQuality[0]);
    lblTo->setBuddy(txbQuality[1]);
    lblStep->setBuddy(cboStep);
    txbFile->setAccessibleName(QStringLiteral("File to convert"));
    txbQuality[0]->setAccessibleName(QStringLiteral("JPG quality from"));
    txbQuality[1]->setAccessibleName(QStringLiteral("JPG quality to"));

    setTabOrder(txbFile, chkBMP);
    setTabOrder(chkBMP, chkPNG);
    setTabOrder(chkPNG, chkJPG);
    setTabOrder(chkJPG, chkWEBP);
    setTabOrder(chkWEBP, chkAVIF);
    setTabOrder(chkAVIF, chkTIFF);
    setTabOrder(chkTIFF, txbQuality[0]);
    setTabOrder(txbQuality[0], txbQuality[1]);
    setTabOrder(txbQuality[1], cboStep);
    setTabOrder(cboStep, chkWarnOnOverwrite);
    setTabOrder(chkWarnOnOverwrite, chkViewInBrowser);
    setTabOrder(chkViewInBrowser, cmdDoIt);
    setTabOrder(cmdDoIt, cmdCancel);

    // toggled fires on programmatic changes as well as clicks, so the quality row follows every
    // change to a quality format. The other boxes only move the focus on a user click.
    for (const auto& [format, box] : formatBoxes()) {
        if (TraitsOf(format).takesQuality)
            connect(box, &QCheckBox::toggled, this, &frmConvertSingleFile::qualityFormatToggled);
        else
            connect(box, &QCheckBox::clicked, this, [this] { cmdDoIt->setFocus(); });
    }
    // clicked is not emitted by setChecked, so Form_Activate's setChecked(true) on the overwrite
    // box moves no focus.
    connect(chkWarnOnOverwrite, &QCheckBox::clicked, this, &frmConvertSingleFile::focusDoItWhileVisible);
    connect(chkViewInBrowser, &QCheckBox::clicked, this, &frmConvertSingleFile::focusDoItWhileVisible);
    // A step through the list with the keys is no choice yet; a pick from the open list is.
    // Enter stays "Convert file".
    const auto* stepper = new ListStepper(cboStep);
    // activated fires on key steps too; the stepper tells those apart so that only a real pick
    // moves the focus.
    connect(cboStep, &QComboBox::activated, this, [this, stepper] {
        if (!stepper->stepping())
            focusDoItWhileVisible();
    });
    connect(cmdDoIt, &QPushButton::clicked, this, &frmConvertSingleFile::cmdDoIt_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmConvertSingleFile::cmdCancel_Click);

    // The window cannot be resized by the user; its height later changes only through
    // setWindowHeightTwips, and its width in Form_Activate.
    setFixedSize(scale_.px(kDefaultWidthTwips), scale_.px(kShortHeightTwips - kTitleAndFrameTwips));
    UseNormalFonts(this);
}

// The path, bounds and placement must be set before exec(), because showEvent runs Form_Activate,
// which reads them.
ConvertSingleFileChoice frmConvertSingleFile::ask(
    const ConvertSingleFileRequest& request, const SingleFileDialogPlacement& placement)
{
    strFilepath = request.filepath;
    txbFile->setText(request.filepath);
    intMinQuality = request.minQuality;
    intMaxQuality = request.maxQuality;
    placement_ = placement;
    exec();
    // Read after exec() returns; after Cancel or a frame close, proceed is false.
    return choice();
}

ConvertSingleFileChoice frmConvertSingleFile::choice() const
{
    ConvertSingleFileChoice result;
    result.proceed = blnProceed;
    result.bmp = chkBMP->isChecked();
    result.png = chkPNG->isChecked();
    result.jpg = chkJPG->isChecked();
    result.webp = chkWEBP->isChecked();
    result.avif = chkAVIF->isChecked();
    result.tiff = chkTIFF->isChecked();
    result.warnOnOverwrite = chkWarnOnOverwrite->isChecked();
    result.viewInBrowser = chkViewInBrowser->isChecked();
    // Quality fields are filled only after acceptance with WantsQuality true; otherwise they keep
    // the defaults of ConvertSingleFileChoice.
    if (blnProceed && WantsQuality(result)) {
        result.qualityFrom = qualityFrom_;
        result.qualityTo = qualityTo_;
        result.qualityStep = qualityStep_;
    }
    return result;
}

void frmConvertSingleFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing, so
    // the reset runs only when the program shows the dialog.
    if (!event->spontaneous())
        Form_Activate();
}

void frmConvertSingleFile::Form_Activate()
{
    // Over the main window's input-folder box, just below its hint line.
    int width = scale_.px(kDefaultWidthTwips);
    // A zero width means no input-folder box was given; the dialog then keeps its default width
    // and its position.
    if (placement_.inputFolderBox.width() > 0) {
        width = placement_.inputFolderBox.width();
        // The width is fixed first because the fixed size set by the constructor would otherwise
        // clamp the width passed to setGeometry.
        setFixedWidth(width);
        setGeometry(placement_.mainWindow.left() + placement_.inputFolderBox.left() + scale_.px(10),
            placement_.mainWindow.top() + placement_.topLineTop + scale_.px(300), width, height());
    }
    setFixedWidth(width);

    // Leaves a 200-twip margin on the right of the file box and the buttons at the new width.
    txbFile->resize(width - txbFile->x() - scale_.px(200), txbFile->height());
    cmdDoIt->move(width - cmdDoIt->width() - scale_.px(200), cmdDoIt->y());
    cmdCancel->move(cmdDoIt->x(), cmdCancel->y());
    const int fileRight = txbFile->x() + txbFile->width();
    // Both option boxes end at the file box's right edge: the first level with the first label
    // line, the second 330 twips lower.
    chkWarnOnOverwrite->move(fileRight - chkWarnOnOverwrite->width(), lblToBeConvertedTo[0]->y());
    chkViewInBrowser->move(chkWarnOnOverwrite->x(), chkWarnOnOverwrite->y() + scale_.px(330));

    txbFile->setCursorPosition(txbFile->text().size());

    // The file's own format is disabled, so a file is never converted to the format it already
    // has. The check compares FormatName with the text from OwnFormatOfPath.
    const QString ownFormat = OwnFormatOfPath(strFilepath);
    for (const auto& [format, box] : formatBoxes()) {
        box->setChecked(false);
        box->setEnabled(FormatName(format) != ownFormat);
    }
    // Called directly because setChecked(false) on a box that is already unchecked emits no
    // toggled signal, yet the row and the height must match the cleared boxes.
    qualityFormatToggled();

    setWindowHeightTwips(kShortHeightTwips);
    // Turned back on at each showing, whatever was left last time.
    chkWarnOnOverwrite->setChecked(true);
    // An equal 'to' value is cleared, leaving one quality in the 'from' box.
    if (txbQuality[1]->text() == txbQuality[0]->text())
        txbQuality[1]->clear();

    // Reset on each showing, so a Cancel after an earlier accepted run reports no proceed.
    blnProceed = false;
    cmdCancel->setFocus();
}

// The order here is the order the loops use; qualityFormatToggled names the first quality format
// it finds in it.
std::array<std::pair<ImageFormat, QCheckBox*>, 6> frmConvertSingleFile::formatBoxes() const
{
    return {{{ImageFormat::Bmp, chkBMP}, {ImageFormat::Png, chkPNG}, {ImageFormat::Jpg, chkJPG},
        {ImageFormat::Webp, chkWEBP}, {ImageFormat::Avif, chkAVIF}, {ImageFormat::Tiff, chkTIFF}}};
}

void frmConvertSingleFile::qualityFormatToggled()
{
    // The row serves every checked format that takes a quality; a screen reader names the
    // first of them.
    std::optional<ImageFormat> first;
    // With WEBP and AVIF checked and JPG not, first is Webp, and the boxes are named after
    // FormatName of Webp.
    for (const auto& [format, box] : formatBoxes())
        if (!first && TraitsOf(format).takesQuality && box->isChecked())
            first = format;
    const bool checked = first.has_value();
    // With none checked the accessible names keep their last values, since the row is hidden
    // anyway.
    if (first) {
        const QString name = FormatName(*first);
        txbQuality[0]->setAccessibleName(name + QStringLiteral(" quality from"));
        txbQuality[1]->setAccessibleName(name + QStringLiteral(" quality to"));
        cboStep->setAccessibleName(name + QStringLiteral(" quality step"));
    }
    fraQuality->setVisible(checked);
    setWindowHeightTwips(checked ? kTallHeightTwips : kShortHeightTwips);
    // The buttons move down 500 twips together with the taller window, clearing the quality row.
    cmdDoIt->move(cmdDoIt->x(), scale_.px(checked ? 1760 : 1260));
    cmdCancel->move(cmdCancel->x(), scale_.px(checked ? 2180 : 1680));
    update();
    focusDoItWhileVisible();
}

void frmConvertSingleFile::focusDoItWhileVisible()
{
    if (isVisible())
        cmdDoIt->setFocus();
}

// The twips count the title bar and frame, so 355 is taken off before Qt sizes the client area.
void frmConvertSingleFile::setWindowHeightTwips(int twips)
{
    setFixedHeight(scale_.px(twips - kTitleAndFrameTwips));
}

// Gathers the raw entries, validates them against the request's quality bounds, and either reports
// the failure or stores the result and accepts.
void frmConvertSingleFile::cmdDoIt_Click()
{
    SingleFileEntries entries;
    entries.bmp = chkBMP->isChecked();
    entries.png = chkPNG->isChecked();
    entries.jpg = chkJPG->isChecked();
    entries.webp = chkWEBP->isChecked();
    entries.avif = chkAVIF->isChecked();
    entries.tiff = chkTIFF->isChecked();
    entries.qualityFromText = txbQuality[0]->text();
    entries.qualityToText = txbQuality[1]->text();
    // toInt of the current item, so "10" gives 10; every item in the list is a number.
    entries.step = cboStep->currentText().toInt();

    const SingleFileCheckResult result = CheckSingleFileEntries(entries, intMinQuality, intMaxQuality);
    // The quality texts are written back only when JPG, WEBP or AVIF is checked, so the boxes show
    // the entries as they are after the check.
    if (entries.jpg || entries.webp || entries.avif) {
        txbQuality[0]->setText(entries.qualityFromText);
        txbQuality[1]->setText(entries.qualityToText);
    }
    // On failure the dialog stays open with the user's choices in place, so they can be corrected.
    if (!result.passed) {
        prompts_.message(result.title, result.text, result.icon, MessageButtons::Ok);
        return;
    }
    // Stored for choice(), which hands them out only after acceptance.
    qualityFrom_ = result.qualityFrom;
    qualityTo_ = result.qualityTo;
    qualityStep_ = result.qualityStep;
    blnProceed = true;
    accept();
}

void frmConvertSingleFile::cmdCancel_Click()
{
    // blnProceed stays false, as Form_Activate left it, so choice() reports no proceed.
    reject();
}

} // namespace ptgx
