#pragma once
// The checks of "Convert files" and of the two "List" buttons, as plain functions that say
// what to show; the window and the command line show it their own way.

#include "batch/box_message.h"

#include <QString>

#include <optional>

namespace ptgx {

struct RunSettings;

struct InputProblem {
    BoxMessage box;
    int focusFolderButton = -1; // the folder button that gets the focus, or -1
};

// The four "Need more input" checks in order, then for an output format that takes a
// quality (JPG, WEBP, AVIF) the quality text goes through KeepDigits (written back, also
// when a later check fails) and must lie in the range, and the two formats must differ
// unless the format takes a quality. On success settings.quality holds that quality.
std::optional<InputProblem> CheckBatchInput(RunSettings& settings, QString& qualityText);

// "Please specify folder for input images." when folder box `index` is empty.
std::optional<InputProblem> CheckListFolder(int index, const RunSettings& settings);
// The Yes/No question asked when the format beside List `index` stands at "Select".
BoxMessage ListAllFilesQuestion(int index);

} // namespace ptgx
