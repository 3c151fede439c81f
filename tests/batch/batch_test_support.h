#pragma once
#include <atomic>
// What the batch tests share: a RunHost that records what a front end would show, small
// real image files, and a scratch folder.

#include "file_helpers.h"
#include "convert/convert_graphics_file.h"
#include "convert/run_host.h"
#include "scripted_prompts.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ptgx::testing {

class RecordingHost : public RunHost {
public:
    void appendReport(const QString& text) override { report += text; }
    void clearReport() override { report.clear(); }
    bool reportIsEmpty() const override { return report.isEmpty(); }
    void showConvertingFile(const QString& caption) override
    {
        captions.push_back(caption);
        if (onConverting)
            onConverting(caption);
    }
    void hideConvertingFile() override { }
    void yield() override { ++yields; }
    Prompts& prompts() override { return scripted; }
    void runActivityChanged(RunActivity activity) override { activities.push_back(activity); }
    void progress(int done, int total) override { progressSteps.emplace_back(done, total); }

    QString report;
    QStringList captions;
    int yields = 0;
    std::vector<RunActivity> activities;
    std::vector<std::pair<int, int>> progressSteps;
    std::function<void(const QString& caption)> onConverting; // e.g. press Stop here
    ScriptedPrompts scripted;
};

// Calls onStart as each engine call begins, on the thread that makes it.
class StartObserver : public EngineCallObserver {
public:
    void engineCallStarting(const EngineCall& call) override
    {
        if (onStart)
            onStart(call);
    }
    std::function<void(const EngineCall&)> onStart;
};

// A real 24-bit BMP of w x h pixels whose colours depend on seed.
void WriteTinyBmp(const QString& path, int width = 3, int height = 2, int seed = 0);
QByteArray TinyBmp(int width, int height, int seed);
// The same at a path given as the file system's bytes (names that are no UTF-8).
void WriteTinyBmpAt(const QByteArray& path, int width, int height, int seed);
// A file with these bytes (see file_helpers.h).
void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// The folder path of a temporary folder ending in a separator.
QString FolderOf(const QTemporaryDir& dir);

} // namespace ptgx::testing
