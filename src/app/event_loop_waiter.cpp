#include "app/event_loop_waiter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace ptgx {

void EventLoopWaiter::wait()
{
    for (;;) {
        if (woken_.exchange(false))
            return;
        asleep_.store(true);
        // A wake() between the test above and asleep_ being set has set woken_; one after
        // it sees asleep_ and posts an event, which ends the wait below.
        if (woken_.exchange(false)) {
            asleep_.store(false);
            return;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        asleep_.store(false);
    }
}

void EventLoopWaiter::wake()
{
    woken_.store(true);
    // Only a sleeping waiter needs an event; a busy one sees woken_ before it sleeps.
    if (asleep_.exchange(false))
        QCoreApplication::postEvent(&receiver_, new QEvent(QEvent::User));
}

} // namespace ptgx
