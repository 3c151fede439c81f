#pragma once
// An engine-call observer that holds the call of one file until the call of another has
// begun (or a long wait has passed, when it never does): proof that two conversions
// overlap. Files are told apart by the end of their input path (a batch) or of their
// output path (the outputs of one input).

#include "convert/convert_graphics_file.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace ptgx::testing {

class HoldUntil : public EngineCallObserver {
public:
    enum class Match { InputPath, OutputPath };
    HoldUntil(QString held, QString awaited, Match match = Match::InputPath)
        : held_(std::move(held)), awaited_(std::move(awaited)), match_(match)
    { }
    void beforeEngineCall(const QString& inputPath, const QString& outputPath) override
    {
        const QString& path = match_ == Match::InputPath ? inputPath : outputPath;
        std::unique_lock lock(mutex_);
        if (path.endsWith(awaited_)) {
            begun_ = true;
            changed_.notify_all();
        } else if (path.endsWith(held_)) {
            changed_.wait_for(lock, std::chrono::seconds(60), [&] { return begun_; });
            awaitedBeganWhileHeld = begun_;
        }
    }
    void afterEngineCall(const QString&, const QString&, const ConversionOutcome&) override { }
    bool awaitedBeganWhileHeld = false;

private:
    QString held_, awaited_;
    Match match_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool begun_ = false;
};

} // namespace ptgx::testing
