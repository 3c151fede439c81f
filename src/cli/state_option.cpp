/*
 * RestoreStateFile calls the applier's methods as it reads the file: folders and format positions
 * go into the given RunSettings, the overwrite-warning and view flags into the returned
 * StateFileSettings, and the large-window field is dropped. PolicyFromState then turns the
 * restored warning flag into a starting policy.
 */
#include "cli/state_option.h"

#include "state/state_file.h"
#include "convert/run_settings.h"
#include "support/image_format.h"

namespace ptgx::cli {
namespace {

class RunSettingsApplier : public StateApplier {
public:
    RunSettingsApplier(RunSettings& run, StateFileSettings& settings) : run_(run), settings_(settings) { }
    void applyInputFolder(const QString& text) override { run_.inputFolder = text; }
    void applyOutputFolder(const QString& text) override { run_.outputFolder = text; }
    void applyInputFormatPosition(int position) override
    {
        // The state file stores list positions; FormatAtPosition turns them back into formats
        // through the input or output list.
        run_.inputFormat = FormatAtPosition(FormatList::Input, position);
    }
    void applyOutputFormatPosition(int position) override
    {
        run_.outputFormat = FormatAtPosition(FormatList::Output, position);
    }
    void applyWarnOnOverwrite(bool checked) override { settings_.warnOnOverwrite = checked; }
    void applyViewMultipleInBrowser(bool checked) override { settings_.view = checked; }
    void applyLargeWindow(bool) override { }

private:
    RunSettings& run_;
    StateFileSettings& settings_;
};

} // namespace

StateFileSettings RestoreStateIntoSettings(const QString& path, RunSettings& run)
{
    StateFileSettings settings;
    RunSettingsApplier applier(run, settings);
    const RestoreOutcome outcome = RestoreStateFile(path, applier);
    settings.opened = outcome.opened;
    settings.openError = outcome.openError;
    return settings;
}

OverwritePolicy PolicyFromState(const StateFileSettings& settings, OverwritePolicy commandDefault)
{
    if (settings.warnOnOverwrite == false)
        return OverwritePolicy::Yes;
    return commandDefault;
}

} // namespace ptgx::cli
