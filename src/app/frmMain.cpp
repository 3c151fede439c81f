/*
 * Builds the program's main window and serves as the display of a conversion run. The constructor
 * makes the controls in tab order and wires each click to a handler. It then picks one
 * twips-to-pixels scale, stored in scale_, from the screen's dots per inch and the room every
 * caption needs, and places the controls with it. startUp must follow construction: it fills the
 * format lists, shows the default settings and shows the window. During a run, WindowRunHost
 * drives the window through the append and hold methods. These only buffer report text and the
 * progress line in pendingReport_ and heldProgressLine_. A RepaintThrottle built with a 50 ms
 * interval later moves them into the widgets through showRunDisplay, while showRunActivity locks
 * the controls and shows Stop for the run's duration.
 */
#include "frmMain.h"
#include "window_run_host.h"
#include "repaint_throttle.h"
#include "report_view.h"

#include "convert/conversion_run.h"
#include "help/frmHelp.h"
#include "support/enter_presses_button.h"
#include "support/image_format.h"
#include "support/launcher.h"
#include "support/link_label.h"
#include "support/list_stepper.h"
#include "support/named_list_accessible.h"
#include "support/normal_fonts.h"
#include "support/own_colours.h"
#include "support/paths.h"
#include "support/prompts.h"
#include "support/window_routines.h"
#include "text/program_text.h"

#include <QCheckBox>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Used both as the window's background through UseOwnColours and as the fill of the progress
// label, so that label blends with the window where it covers the top row.
const QColor kWindowColour(192, 192, 255);
const QColor kLinkColour(0, 0, 128);
// A dark red: at least 4.5:1 against the window's background, as every caption is.
const QColor kConvertingColour(160, 0, 0);

// The build stamp; a double-click on the copyright notice shows its last five characters.
const QString kBuildDate = QStringLiteral("20070426");

// Starts from a copy of the widget's palette and changes only WindowText, so every other role it
// had is kept.
void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

// The order matters. Controls must exist before handlers and filters are attached to them, and
// scale_ must be chosen before placeControls and setWindowHeightTwips use it.
frmMain::frmMain(ptgx::Prompts& prompts, ptgx::Launcher& launcher, QWidget* parent)
    : QWidget(parent), prompts_(prompts), launcher_(launcher)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ptgx::UseOwnColours(this, kWindowColour);

    createControls();
    connectHandlers();
    ptgx::EnterPressesButton::installOn(this);
    acceptDropsOnTheWindowOnly();
    // Report text and progress held during a run reach the widgets only when this throttle calls
    // showRunDisplay, or when showNow is called on it.
    repaint_ =
        std::make_unique<ptgx::RepaintThrottle>(std::chrono::milliseconds(50), [this] { showRunDisplay(); });
    runHost_ = std::make_unique<ptgx::WindowRunHost>(*this);

    // One scale for the whole window, so the widest caption fits in the system font.
    const double dpi = ptgx::ScreenDotsPerInch();
    // Each entry pairs a control with the width and height in twips that placeControls gives it. A
    // change to the layout there has to be matched here, or the scale is chosen for the wrong
    // sizes.
    std::vector<ptgx::CaptionFit> captions {{cmdConvertSingleFile, 2430, 360}, {lblTopLine, 6630, 300},
        {cmdStop, 645, 285}, {cmdFolderForImages[0], 2430, 360}, {cmdFolderForImages[1], 2430, 360},
        {cmdClearFolderForImages[0], 645, 285}, {lblFileFormat[0], 1695, 225}, {cboFileFormat[0], 960, 315},
        {cmdList[0], 645, 285}, {lblFileFormat[1], 1905, 225}, {cboFileFormat[1], 1065, 315},
        {lblQuality, 855, 330}, {txbQuality, 645, 315}, {chkWarnOnOverwrite, 3480, 330},
        {chkViewMultipleInBrowser, 2115, 330}, {chkLargeWindow, 1395, 330}, {cmdConvertFiles, 1905, 360},
        {cmdSaveState[0], 1905, 360}, {cmdSaveState[1], 1905, 360}, {cmdHelp, 855, 360}, {cmdQuit, 855, 360},
        {lblCopyrightNotice, 1905, 285}, {lblOrrindale, 1905, 285}, {lblOnlineDocumentation, 2745, 285},
        {cmdClearFolderForImages[2], 2000, 285}, {cmdCopyToClipboard, 2000, 285}};
    double factor = ptgx::ChooseScaleFactor(captions, dpi);
    // On a small screen (or a large scale factor) the window stays within the screen:
    // the fonts shrink with it, so the captions still fit their controls.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen an empty size is passed in place of the available area.
    const double fits = ptgx::ScaleFactorThatFits(screen ? screen->availableGeometry().size() : QSize(),
        kClientWidth + kFrameWidth, intSmallWindowHeight, dpi);
    // At most four rounds. Each round shrinks the window font, the application font and the report
    // font by fits/factor, then measures the captions again in the smaller font. For example, with
    // factor 1.5 and fits 1.2, a 10 pt font becomes 8 pt; if padding still leaves factor at 1.25,
    // the next round shrinks by 0.96.
    for (int round = 0; round < 4 && factor > fits; ++round) {
        // Fixed paddings round the captions do not shrink, hence a few rounds.
        const double shrink = fits / factor;
        QFont smaller = font();
        smaller.setPointSizeF(smaller.pointSizeF() * shrink);
        setFont(smaller);
        QApplication::setFont(smaller); // the dialogs made later share the window's scale
        QFont report = txbReport->font();
        report.setPointSizeF(report.pointSizeF() * shrink);
        txbReport->setFont(report);
        factor = ptgx::ChooseScaleFactor(captions, dpi);
    }
    // If the captions still want more than fits after the rounds, the window's fit wins and fits
    // is used.
    scale_ = ptgx::TwipsScale(dpi, std::min(factor, fits));
    placeControls();
    setWindowHeightTwips(intSmallWindowHeight);
}

// Defined here, where the types held by the unique_ptr members are complete.
frmMain::~frmMain() = default;

void frmMain::createControls()
{
    // With autoDefault off, a focused push button does not become the dialog-style default button
    // that Enter presses.
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [this](const char* name, const QString& caption, Qt::Alignment alignment) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        // Labels can show file names, so plain text keeps characters such as '<' from being read
        // as markup.
        l->setTextFormat(Qt::PlainText); // file names are shown as they are, never as markup
        l->setAlignment(alignment | Qt::AlignVCenter);
        return l;
    };
    const auto check = [this](const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };

    // Created in layout order, which is also the tab order.
    cmdConvertSingleFile = button("cmdConvertSingleFile", QStringLiteral("Convert si&ngle file"));
    lblTopLine = label("lblTopLine",
        QStringLiteral("To convert multiple files (batch operation) specify input images folder, etc."),
        Qt::AlignLeft);
    cmdStop = button("cmdStop", QStringLiteral("S&top"));
    const std::array<QString, 2> folderCaptions {
        QStringLiteral("&Input images folder"), QStringLiteral("&Output images folder")};
    for (int i = 0; i < 2; ++i) {
        // Several controls share one object name. A lookup by name returns them in the order they
        // are made here, so index 0 is the input side and index 1 the output side, which is how
        // the benches find them.
        cmdFolderForImages[i] = button("cmdFolderForImages", folderCaptions[i]);
        txbFolderForImages[i] = new QLineEdit(this);
        txbFolderForImages[i]->setObjectName(QStringLiteral("txbFolderForImages"));
        // Two buttons read "Clear"; each has its own letter.
        cmdClearFolderForImages[i] =
            button("cmdClearFolderForImages", i == 0 ? QStringLiteral("Cl&ear") : QStringLiteral("Cle&ar"));
    }
    const std::array<QString, 2> formatCaptions {
        QStringLiteral("Input file &format:"), QStringLiteral("O&utput file format:")};
    for (int i = 0; i < 2; ++i) {
        lblFileFormat[i] = label("lblFileFormat", formatCaptions[i], Qt::AlignRight);
        cboFileFormat[i] = new QComboBox(this);
        cboFileFormat[i]->setObjectName(QStringLiteral("cboFileFormat"));
        cmdList[i] = button("cmdList", i == 0 ? QStringLiteral("&List") : QStringLiteral("Li&st"));
    }
    lblQuality = label("lblQuality", QStringLiteral("Qualit&y:"), Qt::AlignRight);
    txbQuality = new QLineEdit(this);
    txbQuality->setObjectName(QStringLiteral("txbQuality"));
    // A quality is at most three digits.
    txbQuality->setMaxLength(3);
    chkWarnOnOverwrite =
        check("chkWarnOnOverwrite", QStringLiteral("&Warn if about to overwrite existing file"));
    chkViewMultipleInBrowser = check("chkViewMultipleInBrowser", QStringLiteral("View in &browser"));
    chkLargeWindow = check("chkLargeWindow", QStringLiteral("Lar&ge window"));
    cmdConvertFiles = button("cmdConvertFiles", QStringLiteral("&Convert files"));
    txbReport = new ptgx::ReportView(this);
    txbReport->setObjectName(QStringLiteral("txbReport"));
    // The report uses the system's fixed-pitch font at 9 points; the shrink loop in the
    // constructor may scale it down later.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    txbReport->setFont(fixed);
    // Both share one name; the handler's index tells them apart, with 0 for save and 1 for
    // restore.
    cmdSaveState[0] = button("cmdSaveState", QStringLiteral("Sa&ve state"));
    cmdSaveState[1] = button("cmdSaveState", QStringLiteral("&Restore state"));
    cmdHelp = button("cmdHelp", QStringLiteral("&Help"));
    cmdQuit = button("cmdQuit", QStringLiteral("&Quit"));
    lblCopyrightNotice =
        label("lblCopyrightNotice", QStringLiteral("\u00A9 Pantoglyph authors"), Qt::AlignHCenter);
    const auto link = [this](const char* name, const QString& caption) {
        auto* l = new ptgx::LinkLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        return l;
    };
    lblOrrindale = link("lblOrrindale", QStringLiteral("Pantoglyph project"));
    lblOnlineDocumentation = link("lblOnlineDocumentation", QStringLiteral("Online documentation"));
    // The third clear button clears the report and goes to the handler with index 2.
    cmdClearFolderForImages[2] = button("cmdClearFolderForImages", QStringLiteral("Clear re&port window"));
    cmdCopyToClipboard = button("cmdCopyToClipboard", QStringLiteral("Copy to clipboar&d"));

    // The progress line covers the top row while a conversion runs.
    lblConvertingFile = label("lblConvertingFile", QStringLiteral("Converting file ..."), Qt::AlignHCenter);
    // Filling its background lets the label hide the top-row controls under it while a conversion
    // runs.
    lblConvertingFile->setAutoFillBackground(true);
    prgConverting = new QProgressBar(this);
    prgConverting->setObjectName(QStringLiteral("prgConverting"));
    prgConverting->setTextVisible(true);

    for (QLabel* l :
        std::initializer_list<QLabel*> {lblCopyrightNotice, lblOrrindale, lblOnlineDocumentation})
        SetTextColour(l, kLinkColour);
    SetTextColour(lblConvertingFile, kConvertingColour);
    QPalette convertingPalette = lblConvertingFile->palette();
    convertingPalette.setColor(QPalette::Window, kWindowColour);
    lblConvertingFile->setPalette(convertingPalette);

    // Lets eventFilter catch a double-click on the notice.
    lblCopyrightNotice->installEventFilter(this);

    // Alt+letter on a caption goes to the control it names; screen readers announce the
    // boxes, lists and the bar by what they hold.
    ptgx::InstallNamedListAccessibility();
    // The buddy takes the Alt+letter of the caption to the list beside it.
    for (int i = 0; i < 2; ++i)
        lblFileFormat[i]->setBuddy(cboFileFormat[i]);
    lblQuality->setBuddy(txbQuality);
    txbFolderForImages[0]->setAccessibleName(QStringLiteral("Input images folder"));
    txbFolderForImages[1]->setAccessibleName(QStringLiteral("Output images folder"));
    // Two buttons read "Clear" and two "List": each is named after its box.
    cmdClearFolderForImages[0]->setAccessibleName(QStringLiteral("Clear input folder"));
    cmdClearFolderForImages[1]->setAccessibleName(QStringLiteral("Clear output folder"));
    cmdList[0]->setAccessibleName(QStringLiteral("List input folder"));
    cmdList[1]->setAccessibleName(QStringLiteral("List output folder"));
    cboFileFormat[0]->setAccessibleName(QStringLiteral("Input file format"));
    cboFileFormat[1]->setAccessibleName(QStringLiteral("Output file format"));
    // A neutral name until an output format is chosen; cboFileFormat_Click then names the box
    // after that format.
    txbQuality->setAccessibleName(QStringLiteral("JPG quality"));
    txbReport->setAccessibleName(QStringLiteral("Report"));
    prgConverting->setAccessibleName(QStringLiteral("Conversion progress"));

    // Tab follows the layout: the documentation link stands between the two bottom buttons.
    setTabOrder(lblOrrindale, cmdClearFolderForImages[2]);
    setTabOrder(cmdClearFolderForImages[2], lblOnlineDocumentation);
    setTabOrder(lblOnlineDocumentation, cmdCopyToClipboard);
    // A folder box is checked when the focus leaves it inside the window; a format list
    // tells a step through its entries from a choice.
    for (QLineEdit* box : txbFolderForImages)
        box->installEventFilter(this);
    // Enter on the closed list makes the choice it shows.
    for (int i = 0; i < 2; ++i)
        formatSteppers_[i] = new ptgx::ListStepper(cboFileFormat[i], [this] {
            // Runs when a choice is made with Enter on the closed list; focus moves on only when
            // the window is shown and Convert files can be pressed.
            if (isVisible() && cmdConvertFiles->isEnabled())
                cmdConvertFiles->setFocus(Qt::OtherFocusReason);
        });
    // F1 opens help from these buttons only.
    for (QPushButton* b : {cmdConvertSingleFile, cmdConvertFiles, cmdHelp, cmdList[0], cmdList[1]})
        b->installEventFilter(this);
}

void frmMain::connectHandlers()
{
    connect(cmdConvertSingleFile, &QPushButton::clicked, this, [this] { cmdConvertSingleFile_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdConvertFiles, &QPushButton::clicked, this, [this] { cmdConvertFiles_Click(); });
    for (int i = 0; i < 2; ++i) {
        connect(
            cmdFolderForImages[i], &QPushButton::clicked, this, [this, i] { cmdFolderForImages_Click(i); });
        // Enter leaves a folder box as Tab does; leaving it runs the folder-box check.
        connect(txbFolderForImages[i], &QLineEdit::returnPressed, this, [this] { SetFocusToNextStep(); });
        // currentIndexChanged fires for changes made in code as well, such as those from
        // selectFormatPosition or the benches; SetInitialState blocks it while the lists are
        // refilled.
        connect(
            cboFileFormat[i], &QComboBox::currentIndexChanged, this, [this, i] { cboFileFormat_Click(i); });
        connect(cmdList[i], &QPushButton::clicked, this, [this, i] { cmdList_Click(i); });
        connect(cmdSaveState[i], &QPushButton::clicked, this, [this, i] { cmdSaveState_Click(i); });
    }
    // Three buttons here against two in the loop above: index 2 is the clear-report button.
    for (int i = 0; i < 3; ++i)
        connect(cmdClearFolderForImages[i], &QPushButton::clicked, this,
            [this, i] { cmdClearFolderForImages_Click(i); });
    // toggled, unlike clicked, also fires for setChecked in code, so SetInitialState's untick lays
    // the window out again. The two options below react to user clicks only.
    connect(chkLargeWindow, &QCheckBox::toggled, this, [this] { chkLargeWindow_Click(); });
    connect(chkWarnOnOverwrite, &QCheckBox::clicked, this, [this] { chkOption_Click(); });
    connect(chkViewMultipleInBrowser, &QCheckBox::clicked, this, [this] { chkOption_Click(); });
    connect(cmdCopyToClipboard, &QPushButton::clicked, this, [this] { cmdCopyToClipboard_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { openHelp(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
    connect(lblOrrindale, &ptgx::LinkLabel::activated, this, [this] { lblOrrindale_Click(); });
    connect(lblOnlineDocumentation, &ptgx::LinkLabel::activated, this,
        [this] { lblOnlineDocumentation_Click(); });
}

// Every position is in twips and converted by scale_. The report and the bottom row get
// small-window places here; layOutWindow moves them for the window's real height.
void frmMain::placeControls()
{
    const auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(scale_.rect(left, top, width, height));
    };
    place(cmdConvertSingleFile, 105, 105, 2430, 360);
    place(lblTopLine, 2625, 160, 6630, 300);
    place(cmdStop, 8715, 105, 645, 285);
    place(cmdFolderForImages[0], 105, 525, 2430, 360);
    place(txbFolderForImages[0], 2625, 525, 6000, 360);
    place(cmdClearFolderForImages[0], 8715, 555, 645, 285);
    place(cmdFolderForImages[1], 105, 945, 2430, 360);
    place(txbFolderForImages[1], 2625, 945, 6000, 360);
    place(cmdClearFolderForImages[1], 8715, 975, 645, 285);
    place(lblFileFormat[0], 105, 1470, 1695, 225);
    place(cboFileFormat[0], 1890, 1440, 960, 315);
    place(cmdList[0], 2940, 1440, 645, 285);
    place(lblFileFormat[1], 3780, 1470, 1905, 225);
    place(cboFileFormat[1], 5775, 1440, 1065, 315);
    place(cmdList[1], 6930, 1440, 645, 285);
    place(lblQuality, 7800, 1470, 855, 330);
    place(txbQuality, 8700, 1440, 645, 315);
    place(chkWarnOnOverwrite, 105, 1785, 3480, 330);
    place(chkViewMultipleInBrowser, 4830, 1785, 2115, 330);
    place(chkLargeWindow, 7930, 1785, 1395, 330);
    place(cmdConvertFiles, 105, 2100, 1905, 360);
    place(txbReport, 2100, 2110, 7260, 1800);
    place(cmdSaveState[0], 105, 2520, 1905, 360);
    place(cmdSaveState[1], 105, 2940, 1905, 360);
    place(cmdHelp, 105, 3360, 855, 360);
    place(cmdQuit, 1155, 3360, 855, 360);
    place(lblCopyrightNotice, 105, 3885, 1905, 285);
    place(lblOrrindale, 105, 4095, 1905, 285);
    place(lblOnlineDocumentation, 3780, 4095, 2745, 285);
    place(cmdClearFolderForImages[2], 2100, 4050, 2000, 285);
    place(cmdCopyToClipboard, 7350, 4050, 2000, 285);
    placeConvertingFile();
}

// The label and the bar share one width. The bar's part is width minus two thirds of it, so
// integer division loses nothing; a width of 8000 splits into 5333 and 2667.
void frmMain::placeConvertingFile()
{
    // From the left of the top row up to the Stop button; the progress bar takes the
    // right third while it is shown.
    const int width = kClientWidth - 645 - 300;
    const bool withBar = !prgConverting->isHidden();
    const int labelWidth = withBar ? width * 2 / 3 : width;
    lblConvertingFile->setGeometry(scale_.rect(105, 105, labelWidth, 360));
    prgConverting->setGeometry(scale_.rect(105 + width * 2 / 3, 140, width - width * 2 / 3, 290));
    // Both are raised above the top-row controls, the bar last so it sits over the label where
    // they meet.
    lblConvertingFile->raise();
    prgConverting->raise();
}

// The startup flag is false while the window is being set up and shown, and true only after the
// current folder is set.
void frmMain::startUp()
{
    ptgx::SetStartupCompleted(false);
    setWindowTitle(ptgx::MainWindowCaption(ptgx::GetProgramText(ptgx::kTextProductName)));
    SetInitialState();
    ptgx::UseNormalFonts(this);
    layOutWindow();
    show();
    // SetFocusToNextStep does nothing on a hidden window, so it has to come after show().
    SetFocusToNextStep();
    const QString drive = ptgx::FindFirstFixedDrive();
    // The current folder becomes the first fixed drive, or the filesystem root when none is found.
    QDir::setCurrent(drive.isEmpty() ? QDir::rootPath() : QDir(drive).absolutePath());
    ptgx::SetStartupCompleted(true);
}

ptgx::RunHost& frmMain::runFrontEnd()
{
    // runHost_ is made in the constructor, so the reference is valid for the window's lifetime.
    return *runHost_;
}

void frmMain::SetInitialState()
{
    clearReport();
    const std::array<ptgx::FormatList, 2> lists {ptgx::FormatList::Input, ptgx::FormatList::Output};
    for (size_t i = 0; i < lists.size(); ++i) {
        // The blocker keeps clear and addItems from calling cboFileFormat_Click on a half-filled
        // list; showRunSettings below selects the positions and runs the handler itself.
        const QSignalBlocker block(cboFileFormat[i]);
        cboFileFormat[i]->clear();
        cboFileFormat[i]->addItems(ptgx::FormatListEntries(lists[i]));
    }
    cmdStop->hide();
    lblConvertingFile->hide();
    prgConverting->hide();
    placeConvertingFile();
    // A new window shows the settings a run starts from by default.
    const ptgx::RunSettings defaults;
    txbQuality->setText(QString::number(defaults.quality));
    chkWarnOnOverwrite->setChecked(defaults.warnOnOverwrite);
    chkViewMultipleInBrowser->setChecked(defaults.viewInBrowser);
    showRunSettings(defaults);
    // setChecked fires toggled, which calls layOutWindow; when the box is already clear nothing is
    // laid out here, and startUp lays the window out right after.
    if (chkLargeWindow->isChecked())
        chkLargeWindow->setChecked(false); // lays the window out again

    // Centred horizontally on the screen; the layout sets the height and the top.
    if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // Only the left edge changes; y() is kept for layOutWindow to set.
        move(available.left() + (available.width() - frameGeometry().width()) / 2, y());
    }
}

// A position outside the list falls back to 0. When the position does not change,
// currentIndexChanged would not fire, so the handler is called directly and the quality box always
// follows the output format.
void frmMain::selectFormatPosition(int index, int position)
{
    QComboBox* list = cboFileFormat[index];
    if (position < 0 || position >= list->count())
        position = 0;
    if (list->currentIndex() == position)
        cboFileFormat_Click(index); // the list's handler runs even when the position stays
    else
        list->setCurrentIndex(position);
}

void frmMain::showRunSettings(const ptgx::RunSettings& settings)
{
    txbFolderForImages[0]->setText(settings.inputFolder);
    txbFolderForImages[1]->setText(settings.outputFolder);
    selectFormatPosition(0, ptgx::PositionOfFormat(ptgx::FormatList::Input, settings.inputFormat));
    selectFormatPosition(1, ptgx::PositionOfFormat(ptgx::FormatList::Output, settings.outputFormat));
}

ptgx::RunSettings frmMain::settingsFromControls() const
{
    ptgx::RunSettings settings;
    settings.inputFolder = txbFolderForImages[0]->text();
    settings.outputFolder = txbFolderForImages[1]->text();
    settings.inputFormat = ptgx::FormatAtPosition(ptgx::FormatList::Input, cboFileFormat[0]->currentIndex());
    settings.outputFormat =
        ptgx::FormatAtPosition(ptgx::FormatList::Output, cboFileFormat[1]->currentIndex());
    settings.warnOnOverwrite = chkWarnOnOverwrite->isChecked();
    settings.viewInBrowser = chkViewMultipleInBrowser->isChecked();
    return settings;
}

void frmMain::stopRunInHand()
{
    if (runInHand_)
        runInHand_->requestStop();
}

void frmMain::handleEvents()
{
    // The report is kept in view when held text is shown.
    QCoreApplication::processEvents();
}

// Only the step from Idle into a run records the focus, so a change between two running activities
// keeps the first control.
void frmMain::showRunActivity(ptgx::RunActivity activity, ptgx::RunActivity previous)
{
    const bool running = activity != ptgx::RunActivity::Idle;
    if (running && previous == ptgx::RunActivity::Idle)
        focusBeforeRun_ = focusWidget();
    if (!running) {
        // The controls come back before Stop goes, and the focus Stop had returns to
        // where the run started (the List button); otherwise Qt would hand it on to the
        // next control still enabled (the overwrite warning, which a Space then unticks).
        lockControls(false);
        // Focus is handed back only when it is on Stop or nowhere, and only to a control that can
        // still take it.
        if ((cmdStop->hasFocus() || !focusWidget()) && focusBeforeRun_ && focusBeforeRun_->isEnabled()
            && focusBeforeRun_->isVisible())
            focusBeforeRun_->setFocus(Qt::OtherFocusReason);
    }
    cmdStop->setVisible(running);
    lblOnlineDocumentation->setVisible(!running);
    // Batch and single-file runs clear the top row for the progress line. A run that ends just
    // after a listing leaves the row as it was.
    if (activity == ptgx::RunActivity::Batch || activity == ptgx::RunActivity::SingleFile) {
        cmdConvertSingleFile->hide();
        lblTopLine->hide();
    } else if (!running && previous != ptgx::RunActivity::Listing) {
        cmdConvertSingleFile->show();
        lblTopLine->setVisible(cmdConvertSingleFile->isVisible());
    }
    lockControls(running);
    if (running) {
        cmdStop->setEnabled(true);
        cmdStop->setFocus(Qt::OtherFocusReason);
    } else {
        // A negative maximum hides the bar.
        setProgress(0, -1);
    }
    update();
}

void frmMain::lockControls(bool locked)
{
    // What would start another walk or change the folders, formats or quality of the
    // run in hand waits until the run is over. Stop, the report and the options stay.
    for (QWidget* control : {static_cast<QWidget*>(cmdConvertFiles),
             static_cast<QWidget*>(cmdConvertSingleFile), static_cast<QWidget*>(txbQuality)})
        control->setEnabled(!locked);
    for (int side = 0; side < 2; ++side) {
        cmdList[side]->setEnabled(!locked);
        cmdFolderForImages[side]->setEnabled(!locked);
        txbFolderForImages[side]->setEnabled(!locked);
        cmdClearFolderForImages[side]->setEnabled(!locked);
        cboFileFormat[side]->setEnabled(!locked);
        cmdSaveState[side]->setEnabled(!locked);
    }
}

void frmMain::showQuality(int quality)
{
    txbQuality->setText(QString::number(quality));
}

bool frmMain::warnOnOverwriteChecked() const
{
    return chkWarnOnOverwrite->isChecked();
}

// The owner field takes a non-const pointer while this method is const.
ptgx::DialogAnchor frmMain::dialogAnchor() const
{
    ptgx::DialogAnchor anchor;
    anchor.owner = const_cast<frmMain*>(this);
    anchor.scale = scale_;
    anchor.frame = frameGeometry();
    anchor.geometry = geometry();
    anchor.topLineTop = lblTopLine->y();
    anchor.inputFolderBox = txbFolderForImages[0]->geometry();
    return anchor;
}

int frmMain::screenHeightTwips() const
{
    const QScreen* screen = this->screen();
    // With no screen, a height of 768 pixels is assumed.
    const int pixels = screen ? screen->availableGeometry().height() : 768;
    return static_cast<int>(std::lround(scale_.twips(pixels)));
}

// The height passed in includes the frame, so the frame height is subtracted for the fixed client
// size; the width is the client width alone.
void frmMain::setWindowHeightTwips(int heightTwips)
{
    windowHeightTwips_ = heightTwips;
    setFixedSize(scale_.px(kClientWidth), scale_.px(heightTwips - kFrameHeight));
}

void frmMain::layOutWindow()
{
    const QScreen* screen = this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A small window is centred vertically. A large one is 90 percent of the screen height, never
    // less than the small height, and sits 300 twips below the top of the available area. For
    // example, a 15000-twip screen gives 13500.
    if (!chkLargeWindow->isChecked()) {
        setWindowHeightTwips(intSmallWindowHeight);
        move(x(), available.top() + (available.height() - scale_.px(windowHeightTwips_)) / 2);
    } else {
        setWindowHeightTwips(
            std::max(intSmallWindowHeight, static_cast<int>(std::lround(0.9 * screenHeightTwips()))));
        move(x(), available.top() + scale_.px(300));
    }

    const int h = windowHeightTwips_;
    // The bottom buttons sit 760 twips above the window's bottom, and the report, starting at
    // 2110, takes the height less 3000.
    const int y = h - 760;
    const auto placeAt = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(scale_.rect(left, top, width, height));
    };
    placeAt(cmdClearFolderForImages[2], 2100, y, 2000, 285);
    placeAt(cmdCopyToClipboard, 7350, y, 2000, 285);
    placeAt(txbReport, 2100, 2110, 7260, h - 3000);
    // The documentation link is centred in the gap between the two bottom buttons.
    const int clearRight = 2100 + 2000;
    const int gap = 7350 - clearRight;
    const int labelWidth = 2745;
    // The gap is 7350 - 4100 = 3250; (3250 - 2745) / 2 = 252.5, rounded to 253, so the link starts
    // at 4353.
    const int left = clearRight + static_cast<int>(std::lround((gap - labelWidth) / 2.0));
    placeAt(lblOnlineDocumentation, left, y + 30, labelWidth, 285);
    SetFocusToNextStep();
}

// The first missing setting decides where the focus goes: the input folder, then the output
// folder, then each format list. With everything set it goes to Convert files, if that is enabled.
void frmMain::SetFocusToNextStep()
{
    if (!isVisible())
        return;
    QWidget* next = nullptr;
    if (txbFolderForImages[0]->text().isEmpty())
        next = cmdConvertSingleFile;
    else if (txbFolderForImages[1]->text().isEmpty())
        next = cmdFolderForImages[1];
    else if (cboFileFormat[0]->currentIndex() == 0)
        next = cmdFolderForImages[0];
    else if (cboFileFormat[1]->currentIndex() == 0)
        next = cmdFolderForImages[1];
    else if (cmdConvertFiles->isEnabled())
        next = cmdConvertFiles;
    else
        next = cmdConvertSingleFile;
    next->setFocus(Qt::OtherFocusReason);
}

// An empty text is ignored so that it asks for no repaint.
void frmMain::appendReport(const QString& text)
{
    if (text.isEmpty())
        return;
    pendingReport_ += text;
    repaint_->request();
}

// Pending text is moved into the view first, so the result holds everything appended so far, with
// lines joined by CR LF.
QString frmMain::reportText()
{
    repaint_->showNow();
    return txbReport->text(u"\r\n");
}

bool frmMain::reportIsEmpty() const
{
    // Text that is still pending counts as report text, even before the throttle has shown it.
    return pendingReport_.isEmpty() && txbReport->isEmpty();
}

// Pending text is dropped as well; otherwise the next repaint would bring it back into the cleared
// view.
void frmMain::clearReport()
{
    pendingReport_.clear();
    txbReport->clear();
}

// Only records the caption; the label changes in showRunDisplay, the next time the throttle fires.
void frmMain::holdConvertingFile(const QString& caption, bool visible)
{
    heldProgressLine_.changed = true;
    heldProgressLine_.caption = caption;
    heldProgressLine_.captionVisible = visible;
    if (!visible)
        heldProgressLine_.maximum = -1; // as setConvertingFile hides the bar
    repaint_->request();
}

void frmMain::holdProgress(int value, int maximum)
{
    heldProgressLine_.changed = true;
    heldProgressLine_.value = value;
    heldProgressLine_.maximum = maximum;
    repaint_->request();
}

void frmMain::showHeldRunDisplay()
{
    repaint_->showNow();
}

void frmMain::showRunDisplay()
{
    if (!pendingReport_.isEmpty()) {
        // The view keeps the end in view unless the user scrolled away from it.
        txbReport->appendText(pendingReport_);
        pendingReport_.clear();
        // squeeze releases the buffer, which can grow large during a long batch, after each flush.
        pendingReport_.squeeze();
    }
    if (heldProgressLine_.changed) {
        HeldProgressLine& held = heldProgressLine_;
        held.changed = false;
        // The caption is set only when it differs, since setConvertingFile also re-places the top
        // row; the progress is set on every held change.
        if (held.captionVisible != lblConvertingFile->isVisible()
            || held.caption != lblConvertingFile->text())
            setConvertingFile(held.caption, held.captionVisible);
        setProgress(held.value, held.maximum);
    }
}

void frmMain::setConvertingFile(const QString& caption, bool visible)
{
    lblConvertingFile->setText(caption);
    lblConvertingFile->setVisible(visible);
    if (!visible)
        prgConverting->hide();
    placeConvertingFile();
}

void frmMain::setProgress(int value, int maximum)
{
    // A negative maximum hides the bar; otherwise the range is 0 to maximum.
    if (maximum < 0) {
        prgConverting->hide();
    } else {
        prgConverting->setRange(0, maximum);
        prgConverting->setValue(value);
        prgConverting->show();
    }
    placeConvertingFile();
}

void frmMain::cboFileFormat_Click(int index)
{
    // Only the output list affects the quality box; a position that names no format hides it.
    if (index == 1) {
        // The quality box serves every format that takes a quality.
        const auto format =
            ptgx::FormatAtPosition(ptgx::FormatList::Output, cboFileFormat[1]->currentIndex());
        const bool takesQuality = format && ptgx::TraitsOf(*format).takesQuality;
        lblQuality->setVisible(takesQuality);
        txbQuality->setVisible(takesQuality);
        if (takesQuality) // a screen reader names the format the box is for
            txbQuality->setAccessibleName(ptgx::FormatName(*format) + QStringLiteral(" quality"));
    }
    // A choice stepped to with the keys or the wheel is not made yet: the user may step on.
    if (!formatSteppers_[index]->stepping() && isVisible() && cmdConvertFiles->isEnabled())
        cmdConvertFiles->setFocus(Qt::OtherFocusReason);
}

void frmMain::chkOption_Click()
{
    if (isVisible() && cmdConvertFiles->isEnabled())
        cmdConvertFiles->setFocus(Qt::OtherFocusReason);
}

void frmMain::chkLargeWindow_Click()
{
    layOutWindow();
}

void frmMain::cmdClearFolderForImages_Click(int index)
{
    // Indexes 0 and 1 clear a folder box; index 2 clears the report.
    if (index <= 1)
        txbFolderForImages[index]->clear();
    else
        clearReport();
    SetFocusToNextStep();
}

void frmMain::cmdCopyToClipboard_Click()
{
    // Nothing is put on the clipboard when the report and pending text are both empty; reportText
    // adds any pending text before copying.
    if (!reportIsEmpty()) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(reportText());
    }
    SetFocusToNextStep();
}

void frmMain::lblCopyrightNotice_DblClick()
{
    ptgx::ShowPlainMessage(prompts_, kBuildDate.right(5));
}

void frmMain::lblOrrindale_Click()
{
    ptgx::LaunchWebBrowser(launcher_, prompts_, ptgx::GetProgramText(ptgx::kTextMakerSiteAddress));
    SetFocusToNextStep();
}

void frmMain::lblOnlineDocumentation_Click()
{
    ptgx::LaunchWebBrowser(launcher_, prompts_, ptgx::GetProgramText(ptgx::kTextOnlineDocumentationAddress));
    SetFocusToNextStep();
}

void frmMain::cmdQuit_Click()
{
    close();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program: a run in hand stops after its file, and the
    // help window goes with it. The engine call in hand is waited for; after it nothing
    // more is asked or launched.
    stopRunInHand();
    // A quit is requested only while an activity is running; the close itself is always accepted.
    if (runHost_ && runHost_->activity() != ptgx::RunActivity::Idle)
        runHost_->requestQuit();
    if (help_)
        help_->close();
    event->accept();
}

void frmMain::openHelp()
{
    // One help window is kept. A minimized one is only restored, and the first call makes it as a
    // child of this window.
    if (help_ && help_->isMinimized()) {
        help_->showNormal();
        return;
    }
    if (!help_)
        help_ = new ptgx::frmHelp(
            frameGeometry(), scale_, ptgx::GetProgramText(ptgx::kTextOnlineManualAddress), this);
    help_->show();
    help_->raise();
    help_->activateWindow();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or to a popup runs no check.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break; // another window took the focus; the box keeps it within this one
        // A click, Tab, Shift+Tab or Alt+letter puts the focus where the user wants to go
        // on; the check then leaves it there. Enter and the program's own moves go to the
        // next step.
        const bool userChoseTarget = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
            || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
        for (int i = 0; i < 2; ++i) {
            if (watched == txbFolderForImages[i])
                txbFolderForImages_LostFocus(i, userChoseTarget);
        }
        break;
    }
    case QEvent::KeyRelease:
        // F1 is acted on at release, and auto-repeat is ignored, so holding the key opens help
        // once.
        if (!qobject_cast<QPushButton*>(watched))
            break; // F1 opens help from the buttons watched for it only
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1
            && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            openHelp();
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == lblCopyrightNotice) {
            lblCopyrightNotice_DblClick();
            return true;
        }
        break;
    default: break;
    }
    // Any event not handled above goes on to the default filter.
    return QWidget::eventFilter(watched, event);
}
