// Saving and restoring the batch settings in state files.
#include "frmMain.h"

#include "batch/folder_box.h"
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

// Hands each field of a restored state file to the window as the restore reads it.
class WindowStateApplier : public ptgx::StateApplier {
public:
    explicit WindowStateApplier(frmMain& window) : window_(window) { }

    // A restored folder is completed as a typed one is (a full path ending in a
    // separator), so that a run never writes "outname.jpg" beside a folder "out"; the
    // restore says nothing about folders that are not there, the run does.
    void applyInputFolder(const QString& text) override
    {
        window_.showFolderText(0, ptgx::CheckFolderBox(0, text).text);
    }
    void applyOutputFolder(const QString& text) override
    {
        window_.showFolderText(1, ptgx::CheckFolderBox(1, text).text);
    }
    void applyInputFormatPosition(int position) override { window_.selectFormatPosition(0, position); }
    void applyOutputFormatPosition(int position) override { window_.selectFormatPosition(1, position); }
    void applyWarnOnOverwrite(bool checked) override { window_.showWarnOnOverwrite(checked); }
    void applyViewMultipleInBrowser(bool checked) override { window_.showViewInBrowser(checked); }
    void applyLargeWindow(bool checked) override { window_.showLargeWindow(checked); }

private:
    frmMain& window_;
};

} // namespace

void frmMain::cmdSaveState_Click(int index)
{
    if (index == 0)
        checkFolderBoxesInUse(); // what is saved is what a run would read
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
                saveState(path);
        } else {
            // Errors end the restore silently; what was applied before stays.
            WindowStateApplier applier(*this);
            ptgx::RestoreStateFile(path, applier);
        }
    }
    SetFocusToNextStep();
}

ptgx::SavedState frmMain::stateOfControls() const
{
    ptgx::SavedState state;
    state.inputFolder = txbFolderForImages[0]->text();
    state.outputFolder = txbFolderForImages[1]->text();
    state.inputFormatPosition = cboFileFormat[0]->currentIndex();
    state.outputFormatPosition = cboFileFormat[1]->currentIndex();
    state.warnOnOverwrite = chkWarnOnOverwrite->isChecked();
    state.viewMultipleInBrowser = chkViewMultipleInBrowser->isChecked();
    state.largeWindow = chkLargeWindow->isChecked();
    return state;
}

void frmMain::saveState(const QString& path)
{
    const QString error = ptgx::WriteStateFile(path, stateOfControls());
    if (!error.isEmpty())
        prompts_.message(QString::fromLatin1(ptgx::kSaveStateTitle),
            QString::fromLatin1(ptgx::kSaveStateErrorPrefix) + error, MessageIcon::Exclamation,
            MessageButtons::Ok);
}

void frmMain::showFolderText(int index, const QString& text)
{
    txbFolderForImages[index]->setText(text);
    // Not checked on restoring: the check runs when an action first reads the box.
    txbFolderForImages[index]->setModified(true);
}

void frmMain::showWarnOnOverwrite(bool checked)
{
    chkWarnOnOverwrite->setChecked(checked);
}

void frmMain::showViewInBrowser(bool checked)
{
    chkViewMultipleInBrowser->setChecked(checked);
}

void frmMain::showLargeWindow(bool checked)
{
    if (chkLargeWindow->isChecked() != checked)
        chkLargeWindow->setChecked(checked); // its handler lays the window out
}
