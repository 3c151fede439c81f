#pragma once
// The batch command's --state FILE: the settings of a state file saved by the window,
// restored into the run state before the other options override them.

#include "cli/cli_io.h"
#include "cli/terminal_prompts.h"

#include <QString>

#include <optional>

namespace ptgx {
struct RunSettings;
}

namespace ptgx::cli {

// What a state file says beyond the controls of the run state.
struct StateFileSettings {
    bool opened = false;
    QString openError; // why it could not be opened
    std::optional<bool> warnOnOverwrite; // line 5, when it was read
    std::optional<bool> view; // line 6, when it was read
};

// Restores the state file at path into settings by the window's rules: the fields are
// applied in order up to the first error, what was applied stays. Line 7 (the large window)
// means nothing here.
StateFileSettings RestoreStateIntoSettings(const QString& path, RunSettings& settings);

// The overwrite policy a batch run starts from: a state file whose line 5 is "0" (no
// warning) means yes; otherwise the command's default.
OverwritePolicy PolicyFromState(const StateFileSettings& settings, OverwritePolicy commandDefault);

} // namespace ptgx::cli
