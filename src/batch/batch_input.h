#pragma once
// The checks of "Convert files" and of the two "List" buttons, as plain functions that say
// what to show; the window and the command line show it their own way.

#include "batch/box_message.h"

#include <QString>

#include <optional>

namespace ptgx {

struct RunState;

struct InputProblem {
    BoxMessage box;
    int focusFolderButton = -1;   // the folder button that gets the focus, or -1
};

// The four "Need more input" checks in order, then the formats are taken from the lists, the
// JPG quality text goes through KeepDigits (written back) and must lie in the range, and the
// two formats must differ unless both are JPG. On success state.inputFormat, outputFormat and
// quality are set for the run.
std::optional<InputProblem> CheckBatchInput(RunState& state);

// "Please specify folder for input images." when folder box `index` is empty.
std::optional<InputProblem> CheckListFolder(int index, const RunState& state);
// The Yes/No question asked when the format beside List `index` stands at "Select".
BoxMessage ListAllFilesQuestion(int index);
// Sets both format names for a listing: the chosen format or "*".
void SetListingFormats(RunState& state);

} // namespace ptgx
