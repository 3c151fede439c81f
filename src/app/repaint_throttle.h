#pragma once
// Holds changes to what a run shows (the report, the "Converting" line, the progress)
// and shows them at most every `interval`: the first change after a quiet spell at once,
// later ones together when the interval is over. A long run then repaints a few times a
// second, not several times per file.

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace ptgx {

class RepaintThrottle {
public:
    RepaintThrottle(std::chrono::milliseconds interval, std::function<void()> show);

    // Something changed: shown now, or when the interval since the last showing is over.
    void request();
    // Shows what is held now (before a box comes up, or a caller reads it).
    void showNow();

private:
    std::chrono::milliseconds interval_;
    std::function<void()> show_;
    QTimer timer_;
    QElapsedTimer sinceShown_;
};

} // namespace ptgx
