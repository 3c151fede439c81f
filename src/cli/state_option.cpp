#include "cli/state_option.h"

#include "app/state_file.h"
#include "convert/run_state.h"

namespace ptgx::cli {
namespace {

class RunStateApplier : public StateApplier {
public:
    RunStateApplier(RunState& state, StateFileSettings& settings) : state_(state), settings_(settings) {}
    void applyInputFolder(const QString& text) override { state_.inputFolder = text; }
    void applyOutputFolder(const QString& text) override { state_.outputFolder = text; }
    void applyInputFormatPosition(int position) override { state_.inputFormatPosition = position; }
    void applyOutputFormatPosition(int position) override { state_.outputFormatPosition = position; }
    void applyWarnOnOverwrite(bool checked) override { settings_.warnOnOverwrite = checked; }
    void applyViewMultipleInBrowser(bool checked) override { settings_.view = checked; }
    void applyLargeWindow(bool) override {}

private:
    RunState& state_;
    StateFileSettings& settings_;
};

} // namespace

StateFileSettings RestoreStateIntoRunState(const QString& path, RunState& state)
{
    StateFileSettings settings;
    RunStateApplier applier(state, settings);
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
