#include "recording_host.h"

namespace ptgx::testing {

void RecordingHost::showConvertingFile(const QString& caption)
{
    labelVisible = true;
    events << QStringLiteral("show ") + caption;
}

void RecordingHost::hideConvertingFile()
{
    labelVisible = false;
    events << QStringLiteral("hide");
}

ConversionOutcome RecordingHost::runConversion(const std::function<ConversionOutcome()>& work)
{
    events << QStringLiteral("engine");
    if (plannedOutcomes.empty())
        return work();
    const PlannedOutcome planned = plannedOutcomes.front();
    plannedOutcomes.pop_front();
    if (planned.runEngineFirst)
        work();
    return planned.outcome;
}

} // namespace ptgx::testing
