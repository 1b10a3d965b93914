#include "base/uDelay.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

namespace {
thread_local int GiDelayMsDepth = 0;
}

int DelayMsDepth()
{
    return GiDelayMsDepth;
}

bool DelayMs(int AiMs)
{
    if (AiMs <= 0)
        return true;
    ++GiDelayMsDepth;
    const auto leave = qScopeGuard([] { --GiDelayMsDepth; });
    // A nested event loop quit by its own timer: timers, sockets and posted events keep being
    // handled, and a handler may itself call DelayMs; this call then returns after the inner one.
    const QDeadlineTimer deadline(AiMs);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        bool bTimedOut = false;
        QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), Qt::PreciseTimer, &loop,
                           [&loop, &bTimedOut] {
                               bTimedOut = true;
                               loop.quit();
                           });
        // Ended by anyone but our timer means the application (or thread) is quitting: once
        // that is asked, every new loop returns at once, so waiting on would only spin.
        if (loop.exec() != 0 || !bTimedOut)
            return false;
    }
    return true;
}
