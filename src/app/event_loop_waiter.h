#pragma once
// Waits for worker threads on the thread of the window: the window's event loop keeps
// turning (it repaints, and Stop can be clicked) until a worker calls wake(). No thread,
// watcher or event loop is made per wait.

#include "convert/work_waiter.h"

#include <QObject>
#include <atomic>

namespace ptgx {

class EventLoopWaiter : public WorkWaiter {
public:
    void wait() override;
    void wake() override;

private:
    QObject receiver_; // the wake-up event is posted to it
    std::atomic<bool> woken_ {false};
    std::atomic<bool> asleep_ {false};
};

} // namespace ptgx
