// Saving and restoring the batch settings in state files.
#include "frmMain.h"

#include "state/state_file.h"
#include "support/paths.h"
#include "support/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using ptgx::MessageAnswer;
using ptgx::MessageButtons;
using ptgx::MessageIcon;

// Sets the window's controls as a restore reads the fields, and runs the handlers a
// change of each control runs: a list's handler (the output list shows or hides the
// quality box) and the large window's layout. Folder boxes get their text only; the
// folder check runs when the user leaves a box, not here.
class WindowStateApplier : public ptgx::StateApplier {
public:
    explicit WindowStateApplier(frmMain& window) : window_(window) { }

    void applyInputFolder(const QString& text) override { window_.txbFolderForImages[0]->setText(text); }
    void applyOutputFolder(const QString& text) override { window_.txbFolderForImages[1]->setText(text); }
    void applyInputFormatPosition(int position) override { selectPosition(0, position); }
    void applyOutputFormatPosition(int position) override { selectPosition(1, position); }
    void applyWarnOnOverwrite(bool checked) override { window_.chkWarnOnOverwrite->setChecked(checked); }
    void applyViewMultipleInBrowser(bool checked) override
    {
        window_.chkViewMultipleInBrowser->setChecked(checked);
    }
    void applyLargeWindow(bool checked) override
    {
        if (window_.chkLargeWindow->isChecked() != checked)
            window_.chkLargeWindow->setChecked(checked); // its handler lays the window out
    }

private:
    void selectPosition(int index, int position)
    {
        QComboBox* list = window_.cboFileFormat[index];
        if (list->currentIndex() == position)
            window_.cboFileFormat_Click(index); // setting a position runs the handler even unchanged
        else
            list->setCurrentIndex(position); // runs it through currentIndexChanged
    }

    frmMain& window_;
};

ptgx::SavedState StateOfControls(const frmMain& window)
{
    ptgx::SavedState state;
    state.inputFolder = window.txbFolderForImages[0]->text();
    state.outputFolder = window.txbFolderForImages[1]->text();
    state.inputFormatPosition = window.cboFileFormat[0]->currentIndex();
    state.outputFormatPosition = window.cboFileFormat[1]->currentIndex();
    state.warnOnOverwrite = window.chkWarnOnOverwrite->isChecked();
    state.viewMultipleInBrowser = window.chkViewMultipleInBrowser->isChecked();
    state.largeWindow = window.chkLargeWindow->isChecked();
    return state;
}

void SaveState(frmMain& window, const QString& path)
{
    const QString error = ptgx::WriteStateFile(path, StateOfControls(window));
    if (!error.isEmpty())
        window.prompts().message(QString::fromLatin1(ptgx::kSaveStateTitle),
            QString::fromLatin1(ptgx::kSaveStateErrorPrefix) + error, MessageIcon::Exclamation,
            MessageButtons::Ok);
}

void RestoreState(frmMain& window, const QString& path)
{
    // Errors end the restore silently; what was applied before stays.
    WindowStateApplier applier(window);
    ptgx::RestoreStateFile(path, applier);
}

} // namespace

void frmMain::cmdSaveState_Click(int index)
{
    const QString title = index == 0 ? QStringLiteral("Specify filename for saved state")
                                     : QStringLiteral("Specify filename for state to restore");
    const QString filter = QStringLiteral("State files (*.sta)|*.sta");
    // No extension is added to a name typed without one.
    QString path = index == 0 ? prompts().saveFile(title, filter) : prompts().openFile(title, filter);
    if (!path.isEmpty()) {
        path = ptgx::NormalizePathCase(path);
        if (index == 0) {
            const bool replace = !ptgx::FileExists(path)
                || prompts().message(QString::fromLatin1(ptgx::kConfirmOverwriteTitle),
                       ptgx::ConfirmOverwriteText(path), MessageIcon::None, MessageButtons::YesNoCancel)
                    == MessageAnswer::Yes;
            if (replace)
                SaveState(*this, path);
        } else {
            RestoreState(*this, path);
        }
    }
    SetFocusToNextStep();
}
