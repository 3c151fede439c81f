#pragma once
// The worker threads of one parallel run: started once for the run, fed through a queue,
// and joined when the pool goes. A thread per file would cost more than converting a
// small file does.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ptgx {

class ConversionPool {
public:
    using Task = std::function<void()>;

    // Starts `threads` workers (at least one). After each task the worker that ran it
    // calls taskDone, when given (for example to wake the thread waiting for results).
    explicit ConversionPool(int threads, std::function<void()> taskDone = {});
    // Drops the tasks not yet begun, waits for those running and joins the workers.
    ~ConversionPool();

    ConversionPool(const ConversionPool&) = delete;
    ConversionPool& operator=(const ConversionPool&) = delete;

    void submit(Task task);
    // Drops the tasks not yet begun and returns once the workers have ended; the pool
    // takes no more tasks.
    void finish();
    int threadCount() const { return static_cast<int>(workers_.size()); }
    // Tasks submitted and not yet taken by a worker.
    size_t queuedTasks() const;

private:
    void work();

    std::function<void()> taskDone_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Task> tasks_; // guarded by mutex_
    bool closing_ = false; // guarded by mutex_
    std::vector<std::thread> workers_;
};

} // namespace ptgx
