// Choosing and checking the input and output folders.
#include "frmMain.h"

#include "batch/folder_box.h"
#include "batch/folder_summary.h"
#include "support/prompts.h"
#include "text/program_text.h"
#include "window_run_host.h"

#include <QLineEdit>

void frmMain::cmdFolderForImages_Click(int index)
{
    const QString prompt =
        ptgx::GetProgramText(index == 0 ? ptgx::kTextInputFolderPrompt : ptgx::kTextOutputFolderPrompt);
    QString chosen = prompts_.browseForFolder(prompt);
    if (!chosen.isEmpty()) {
        if (!chosen.endsWith(u'/'))
            chosen += u'/';
        txbFolderForImages[index]->setText(chosen);
        // A folder that cannot be read shows its "Error" box and no summary.
        if (const auto counts = ptgx::CountGraphicsFiles(chosen, prompts_)) {
            const ptgx::FolderSummary summary = ptgx::MakeFolderSummary(index, *counts);
            prompts_.message(ptgx::GetProgramText(summary.titleTextNumber), summary.text);
        }
        txbFolderForImages_LostFocus(1);
    }
    SetFocusToNextStep();
}

bool frmMain::txbFolderForImages_LostFocus(int index, bool keepFocus)
{
    // A box locked by a walk keeps what the walk reads.
    if (runHost_->activity() != ptgx::RunActivity::Idle)
        return true;
    const ptgx::FolderBoxOutcome outcome = ptgx::CheckFolderBox(index, txbFolderForImages[index]->text());
    txbFolderForImages[index]->setText(outcome.text); // no longer "modified": checked
    if (outcome.message)
        ptgx::Show(prompts_, *outcome.message);
    if (!keepFocus)
        SetFocusToNextStep();
    return !outcome.message;
}

bool frmMain::checkFolderBoxesInUse()
{
    bool fine = true;
    for (int index = 0; index < 2; ++index) {
        if (txbFolderForImages[index]->isModified())
            fine = txbFolderForImages_LostFocus(index, true) && fine;
    }
    return fine;
}
