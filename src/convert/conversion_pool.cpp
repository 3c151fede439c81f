/*
 * Runs submitted tasks on a fixed set of worker threads. The workers wait on one condition
 * variable until the shared queue has a task or the pool is closing. The queue and the closing
 * flag are only read and changed under one mutex.
 */
#include "convert/conversion_pool.h"

#include <algorithm>

namespace ptgx {

ConversionPool::ConversionPool(int threads, std::function<void()> taskDone) : taskDone_(std::move(taskDone))
{
    const int count = std::max(1, threads);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
}

ConversionPool::~ConversionPool()
{
    finish();
}

void ConversionPool::finish()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        tasks_.clear();
    }
    queued_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable())
            worker.join();
}

void ConversionPool::submit(Task task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    queued_.notify_one();
}

size_t ConversionPool::queuedTasks() const
{
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void ConversionPool::work()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
            // Closing is checked first, so a worker ends even with tasks still queued.
            if (closing_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        // Called on the worker thread, outside the lock, after each task.
        if (taskDone_)
            taskDone_();
    }
}

} // namespace ptgx
