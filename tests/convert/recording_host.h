#pragma once
#include <optional>
// A RunHost for tests: keeps the report as text, records what the run showed, and can
// answer engine calls from a plan instead of the engine.

#include "convert/run_host.h"
#include "qt_printers.h"
#include "recording_launcher.h"
#include "scripted_prompts.h"
#include "support/launcher.h"

#include <QStringList>
#include <deque>

namespace ptgx::testing {

struct PlannedOutcome {
    ConversionOutcome outcome;
    bool runEngineFirst = false; // convert for real, then report the planned outcome
};

class RecordingHost : public RunHost {
public:
    void appendReport(const QString& text) override { report += text; }
    void clearReport() override { report.clear(); }
    bool reportIsEmpty() const override { return report.isEmpty(); }
    void showConvertingFile(const QString& caption) override;
    void hideConvertingFile() override;
    void yield() override { events << QStringLiteral("yield"); }
    Prompts& prompts() override { return scriptedPrompts; }
    Launcher& launcher() override { return recordingLauncher; }
    void runSettingsChanged(const RunSettings& settings) override
    {
        events << QStringLiteral("settings");
        shownSettings = settings;
    }
    void jpgQualityShown(int quality) override { shownQuality = quality; }
    // The front end's warning box as read for each file; unset: the run's setting.
    bool warnOnOverwrite(bool setting) override { return warnBoxNow.value_or(setting); }
    ConversionOutcome runConversion(const std::function<ConversionOutcome()>& work) override;

    QString report;
    QStringList events; // "show <caption>", "hide", "yield", "engine", "settings"
    RunSettings shownSettings;
    int shownQuality = -1;
    std::optional<bool> warnBoxNow;
    bool labelVisible = false;
    std::deque<PlannedOutcome> plannedOutcomes;
    ScriptedPrompts scriptedPrompts;
    RecordingLauncher recordingLauncher;
};

} // namespace ptgx::testing
