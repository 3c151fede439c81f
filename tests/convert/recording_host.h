#pragma once
// A RunHost for tests: keeps the report as text and records what the run showed.

#include "convert/run_host.h"
#include "qt_printers.h"
#include "scripted_prompts.h"

#include <QStringList>
#include <optional>

namespace ptgx::testing {

class RecordingHost : public RunHost {
public:
    void appendReport(const QString& text) override { report += text; }
    void clearReport() override { report.clear(); }
    bool reportIsEmpty() const override { return report.isEmpty(); }
    void showConvertingFile(const QString& caption) override;
    void hideConvertingFile() override;
    void yield() override { events << QStringLiteral("yield"); }
    Prompts& prompts() override { return scriptedPrompts; }
    void runSettingsChanged(const RunSettings& settings) override
    {
        events << QStringLiteral("settings");
        shownSettings = settings;
    }
    void qualityShown(int quality) override { shownQuality = quality; }
    // The front end's warning box as read for each file; unset: the run's setting.
    bool warnOnOverwrite(bool setting) override { return warnBoxNow.value_or(setting); }

    QString report;
    // "show <caption>", "hide", "yield", "settings"; the run's thread only.
    QStringList events;
    RunSettings shownSettings;
    int shownQuality = -1;
    std::optional<bool> warnBoxNow;
    bool labelVisible = false;
    ScriptedPrompts scriptedPrompts;
};

} // namespace ptgx::testing
