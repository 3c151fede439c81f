#pragma once
// An engine-call observer that holds the call of one file until the call of another has
// begun (or a long wait has passed, when it never does): proof that two conversions
// overlap.

#include "convert/convert_graphics_file.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace ptgx::testing {

class HoldUntil : public EngineCallObserver {
public:
    HoldUntil(QString held, QString awaited) : held_(std::move(held)), awaited_(std::move(awaited)) { }
    void beforeEngineCall(const QString& inputPath, const QString&) override
    {
        std::unique_lock lock(mutex_);
        if (inputPath.endsWith(awaited_)) {
            begun_ = true;
            changed_.notify_all();
        } else if (inputPath.endsWith(held_)) {
            changed_.wait_for(lock, std::chrono::seconds(60), [&] { return begun_; });
            awaitedBeganWhileHeld = begun_;
        }
    }
    void afterEngineCall(const QString&, const QString&, const ConversionOutcome&) override { }
    bool awaitedBeganWhileHeld = false;

private:
    QString held_, awaited_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool begun_ = false;
};

} // namespace ptgx::testing
