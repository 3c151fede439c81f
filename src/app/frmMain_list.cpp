// Listing the files of the input or output folder.
#include "frmMain.h"

#include "batch/batch_input.h"
#include "batch/process_files.h"
#include "convert/conversion_run.h"
#include "window_run_host.h"

#include <QComboBox>
#include <QPushButton>

// Lists the files of folder box `index` (0 input, 1 output) through a WindowRun that lives for the
// listing. Folder boxes typed into are checked first, and a failed check stops the listing. A
// problem from CheckListFolder, or any answer but Yes to the list-all question asked at format
// position 0, stops it too and moves the focus to that side's folder button, if enabled.
void frmMain::cmdList_Click(int index)
{
    if (!checkFolderBoxesInUse())
        return;
    const ptgx::RunSettings settings = settingsFromControls();
    const auto focusFolderButton = [&] {
        if (cmdFolderForImages[index]->isEnabled())
            cmdFolderForImages[index]->setFocus(Qt::OtherFocusReason);
    };
    if (const auto problem = ptgx::CheckListFolder(index, settings)) {
        ptgx::Show(prompts_, problem->box);
        focusFolderButton();
        return;
    }
    if (cboFileFormat[index]->currentIndex() == 0) {
        const ptgx::BoxMessage question = ptgx::ListAllFilesQuestion(index);
        if (prompts_.message(
                question.title, question.text, ptgx::MessageIcon::None, ptgx::MessageButtons::YesNo)
            != ptgx::MessageAnswer::Yes) {
            focusFolderButton();
            return;
        }
    }
    ptgx::WindowRun run(*this, settings);
    ptgx::ProcessFiles(
        run.run(), index == 0 ? ptgx::Operation::ListInputFolder : ptgx::Operation::ListOutputFolder);
}
