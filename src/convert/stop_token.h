#pragma once
// Whether a run was asked to stop, seen alike by the thread that drives the run and by
// the workers that convert its files: the window's Stop and closing the window set it,
// the command line's first Ctrl-C reaches it through the front end's own flag.

#include <atomic>
#include <functional>

namespace ptgx {

class StopToken {
public:
    // A front end's own stop flag, polled from any thread (the command line's Ctrl-C);
    // given before the run starts its workers.
    void setSource(std::function<bool()> source) { source_ = std::move(source); }

    void request() { requested_.store(true); }
    void reset() { requested_.store(false); }
    // Safe on any thread.
    bool requested() const
    {
        if (requested_.load())
            return true;
        if (source_ && source_()) {
            requested_.store(true);
            return true;
        }
        return false;
    }

private:
    mutable std::atomic<bool> requested_ {false};
    std::function<bool()> source_;
};

} // namespace ptgx
