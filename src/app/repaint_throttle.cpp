/*
 * Calls the show callback at most once per interval. request shows at once when the interval since
 * the last showing has passed; otherwise it arms a single-shot timer for the rest. showNow stops
 * that timer and restarts the clock.
 */
#include "app/repaint_throttle.h"

namespace ptgx {

RepaintThrottle::RepaintThrottle(std::chrono::milliseconds interval, std::function<void()> show)
    : interval_(interval), show_(std::move(show))
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { showNow(); });
}

void RepaintThrottle::request()
{
    if (timer_.isActive())
        return;
    // Never shown yet counts as a full interval, so the first request shows at once. With a 250 ms
    // interval and 100 ms elapsed, the timer waits 150 ms.
    const qint64 elapsed = sinceShown_.isValid() ? sinceShown_.elapsed() : interval_.count();
    if (elapsed >= interval_.count())
        showNow();
    else
        timer_.start(std::chrono::milliseconds(interval_.count() - elapsed));
}

void RepaintThrottle::showNow()
{
    timer_.stop();
    sinceShown_.start();
    show_();
}

} // namespace ptgx
