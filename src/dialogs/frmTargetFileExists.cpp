/*
 * Builds the modal "File exists" window, placing its widgets in twips through the shared scale and
 * grouping the four options so only one is checked at a time. Each option's toggled signal goes to
 * optionSelected, which locks or unlocks the path box and shows or hides the edit hint. ask() runs
 * prepareShowing, which resets the logic for the request, picks the default option, and sizes and
 * places the window; it then runs exec() and reads the logic's result. Continue hands the chosen
 * option and the box's text to the logic, and the window closes only when the logic accepts them.
 */
#include "dialogs/frmTargetFileExists.h"

#include "support/normal_fonts.h"
#include "support/own_colours.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

namespace ptgx {

namespace {

// Title bar and borders, which the window's outer height in twips includes.
constexpr int kFrameHeightTwips = 405;
// Outer sizes include the frame, so the client size is the outer size minus these: for the batch
// form, 5190 - 120 = 5070 twips wide and 3420 - 405 = 3015 twips high.
constexpr int kFrameWidthTwips = 120;
constexpr int kMarginTwips = 100;

// The value holds red in its lowest byte, then green, then blue: 0x0000FF gives red 255, green 0,
// blue 0.
QColor ColorOf(std::uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace

frmTargetFileExists::frmTargetFileExists(Prompts& prompts, QWidget* parent, const TwipsScale& scale)
    : QDialog(parent), prompts_(prompts), scale_(scale)
{
    setWindowTitle(QStringLiteral("File exists"));
    setModal(true);

    txbFilepath = new QLineEdit(this);
    lblFileExists = new QLabel(QStringLiteral("This file already exists.   Please select from:"), this);
    optOverwrite = new QRadioButton(QStringLiteral("&Overwrite this file"), this);
    optChooseFilename = new QRadioButton(QStringLiteral("Choose a &different filename"), this);
    optCancelOperationThisFile = new QRadioButton(QStringLiteral("Cancel the operation on &this file"), this);
    optCancelOperationAllFiles = new QRadioButton(QStringLiteral("Cancel the operation on &all files"), this);
    cmdContinue = new QPushButton(QStringLiteral("&Continue"), this);
    lblEditFilename = new QLabel(QStringLiteral("Edit filename in the box above."), this);

    txbFilepath->setAccessibleName(QStringLiteral("Existing file"));

    auto* options = new QButtonGroup(this);
    for (QRadioButton* option :
        {optOverwrite, optChooseFilename, optCancelOperationThisFile, optCancelOperationAllFiles})
        options->addButton(option);

    // These positions suit the batch form; prepareShowing places Continue again for the height of
    // the form in use.
    place(txbFilepath, 105, 105, 4845, 330);
    place(lblFileExists, 105, 525, 4740, 330);
    place(optOverwrite, 105, 840, 4500, 435);
    place(optChooseFilename, 105, 1260, 4500, 435);
    place(optCancelOperationThisFile, 105, 1680, 4500, 435);
    place(optCancelOperationAllFiles, 105, 2100, 4500, 435);
    place(cmdContinue, 3675, 2625, 1275, 330);
    place(lblEditFilename, 105, 2625, 4740, 330);
    lblEditFilename->hide();
    // The label shares the button's row: keep it under the button and out of the way
    // of the mouse.
    lblEditFilename->stackUnder(cmdContinue);
    lblEditFilename->setAttribute(Qt::WA_TransparentForMouseEvents);
    cmdContinue->setDefault(true);

    // This is the chain that focusNextPrevChild walks. The options are not in screen order, but
    // only the checked one is a stop, so the group counts as one place in the chain.
    setTabOrder(txbFilepath, optOverwrite);
    setTabOrder(optOverwrite, optCancelOperationThisFile);
    setTabOrder(optCancelOperationThisFile, optChooseFilename);
    setTabOrder(optChooseFilename, cmdContinue);
    setTabOrder(cmdContinue, optCancelOperationAllFiles);

    connect(optOverwrite, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionSelected(TargetChoice::Overwrite);
    });
    connect(optChooseFilename, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionSelected(TargetChoice::ChooseFilename);
    });
    connect(optCancelOperationThisFile, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionSelected(TargetChoice::CancelThisFile);
    });
    connect(optCancelOperationAllFiles, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionSelected(TargetChoice::CancelAllFiles);
    });
    connect(cmdContinue, &QPushButton::clicked, this, &frmTargetFileExists::cmdContinue_Click);
    UseNormalFonts(this);
}

bool frmTargetFileExists::focusNextPrevChild(bool next)
{
    // The chain is walked here: Qt's own walk enters an option group at its first
    // option, selected or not, and then passes the rest of the group by.
    QWidget* from = focusWidget() ? focusWidget() : this;
    for (QWidget* candidate = next ? from->nextInFocusChain() : from->previousInFocusChain();
         candidate && candidate != from;
         candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain()) {
        // Widgets of other windows, hidden widgets (such as "Cancel all" in a single-file run) and
        // disabled widgets are passed over.
        if (candidate->window() != this || !candidate->isVisibleTo(this) || !candidate->isEnabled())
            continue;
        // An option takes Tab when it is the selected one (Qt takes Tab away from the
        // other options of a group once one of them had the focus).
        if (const auto* option = qobject_cast<QRadioButton*>(candidate)) {
            if (!option->isChecked())
                continue;
        } else if (!(candidate->focusPolicy() & Qt::TabFocus)) {
            continue;
        }
        candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // The walk came back to the starting widget, so no other widget takes the focus.
    return false;
}

void frmTargetFileExists::place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

TargetExistsResult frmTargetFileExists::ask(const TargetExistsRequest& request, const QRect& mainWindowFrame)
{
    // Everything is set before exec(), because exec() blocks until the window closes.
    prepareShowing(request, mainWindowFrame);
    exec();
    return result();
}

void frmTargetFileExists::prepareShowing(const TargetExistsRequest& request, const QRect& mainWindowFrame)
{
    logic_.begin(request);

    UseOwnColours(this, ColorOf(request.backColor));

    // Every showing starts from "Cancel the operation on this file", the box locked
    // and showing the existing path.
    optCancelOperationThisFile->setChecked(true);
    // setChecked emits no toggled signal when this option is already checked from an earlier
    // showing, so the box and hint are set up directly.
    optionSelected(TargetChoice::CancelThisFile);
    txbFilepath->setText(logic_.entryFilepath());
    txbFilepath->end(false); // the end of a long path, the file's name, is what is in view

    optCancelOperationAllFiles->setVisible(!request.singleFileOperation);
    // The batch form is 420 twips taller, which leaves room for the "Cancel all" option.
    heightTwips_ = request.singleFileOperation ? kHeightSingleFileTwips : kHeightBatchTwips;
    setFixedSize(twips(kWidthTwips - kFrameWidthTwips), twips(heightTwips_ - kFrameHeightTwips));
    // Continue sits 800 twips above the outer bottom: at 2620 in the batch form and at 2200 in the
    // single-file form, below the last option shown.
    place(cmdContinue, 3675, heightTwips_ - 800, 1275, 330);

    // The window's outer bottom-right corner goes 100 twips inside the main window frame's
    // bottom-right corner.
    const int left =
        mainWindowFrame.left() + mainWindowFrame.width() - twips(kWidthTwips) - twips(kMarginTwips);
    const int top =
        mainWindowFrame.top() + mainWindowFrame.height() - twips(heightTwips_) - twips(kMarginTwips);
    move(left, top);
}

void frmTargetFileExists::optionSelected(TargetChoice choice)
{
    // Continue takes the focus on every choice, except for the default choice that prepareShowing
    // makes while the window is still hidden.
    if (isVisible() || choice != TargetChoice::CancelThisFile)
        cmdContinue->setFocus();
    switch (choice) {
    case TargetChoice::Overwrite:
        lblEditFilename->hide();
        txbFilepath->setReadOnly(true);
        // Any text typed under "different filename" is thrown away and the logic's path is shown
        // again.
        txbFilepath->setText(logic_.entryFilepath());
        break;
    case TargetChoice::ChooseFilename:
        // Continue's row depends on the form height, so the hint is moved onto that row each time
        // it is shown.
        lblEditFilename->move(lblEditFilename->x(), cmdContinue->y());
        lblEditFilename->show();
        txbFilepath->setReadOnly(false);
        break;
    case TargetChoice::CancelThisFile:
    case TargetChoice::CancelAllFiles:
        lblEditFilename->hide();
        txbFilepath->setReadOnly(true);
        break;
    }
}

TargetChoice frmTargetFileExists::selectedChoice() const
{
    if (optOverwrite->isChecked())
        return TargetChoice::Overwrite;
    if (optChooseFilename->isChecked())
        return TargetChoice::ChooseFilename;
    if (optCancelOperationAllFiles->isChecked())
        return TargetChoice::CancelAllFiles;
    // When no other option is checked, the choice is to skip this file.
    return TargetChoice::CancelThisFile;
}

void frmTargetFileExists::cmdContinue_Click()
{
    QString text = txbFilepath->text();
    const TargetChoice choice = selectedChoice();
    // The logic may change the text it is given. A typed name is written back so the box shows the
    // changed text. When the logic refuses the choice, the window stays open for another try.
    const bool done = logic_.accept(choice, text, prompts_);
    if (choice == TargetChoice::ChooseFilename)
        txbFilepath->setText(text);
    if (done)
        accept();
}

} // namespace ptgx
