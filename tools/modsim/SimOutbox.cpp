#include "SimOutbox.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

qint64 simClockMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

SimOutbox::SimOutbox(QObject *parent) : QObject(parent), FTimer(new QTimer(this))
{
    FTimer->setSingleShot(true);
    // A coarse timer may fire early; the queue would only wait again, but precise keeps the
    // delays what was asked.
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, &SimOutbox::flush);
}

void SimOutbox::post(qint64 dueMs, std::function<void()> send)
{
    FQueue.push_back(Item{dueMs, std::move(send)});
    if (!FTimer->isActive())
        flush();
}

void SimOutbox::flush()
{
    const qint64 now = simClockMs();
    while (!FQueue.empty() && FQueue.front().dueMs <= now) {
        // Taken off first: a send may post again.
        const std::function<void()> send = std::move(FQueue.front().send);
        FQueue.pop_front();
        send();
    }
    if (!FQueue.empty())
        FTimer->start(int(std::max<qint64>(1, FQueue.front().dueMs - now)));
}
