#pragma once
// How the thread that drives a run waits for work done on other threads.

#include <condition_variable>
#include <mutex>

namespace ptgx {

class WorkWaiter {
public:
    virtual ~WorkWaiter() = default;
    // Returns once wake() has been called since the last return; may also return early,
    // so callers test what they wait for and wait again.
    virtual void wait() = 0;
    // Called from any thread.
    virtual void wake() = 0;
};

// Sleeps on a condition variable: for a front end without an event loop.
class BlockingWaiter : public WorkWaiter {
public:
    void wait() override
    {
        std::unique_lock lock(mutex_);
        woken_.wait(lock, [this] { return wakeCalled_; });
        wakeCalled_ = false;
    }
    void wake() override
    {
        {
            std::lock_guard lock(mutex_);
            wakeCalled_ = true;
        }
        woken_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakeCalled_ = false;
};

} // namespace ptgx
