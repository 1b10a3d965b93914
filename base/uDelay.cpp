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

void DelayMs(int AiMs)
{
    if (AiMs <= 0)
        return;
    ++GiDelayMsDepth;
    const auto leave = qScopeGuard([] { --GiDelayMsDepth; });
    // A nested event loop quit by its own timer: timers, sockets and posted events keep being
    // handled, and a handler may itself call DelayMs; this call then returns after the inner one.
    const QDeadlineTimer deadline(AiMs);
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}
