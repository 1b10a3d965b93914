#include "transport/uBurstAssembler.h"

TBurstAssembler::TBurstAssembler(QObject *AParent) : QObject(AParent), FGapTimer(this)
{
    FGapTimer.setSingleShot(true);
    // The gap is tens of milliseconds; a coarse timer's 5 % slack would blur it for no gain.
    FGapTimer.setTimerType(Qt::PreciseTimer);
    FGapTimer.setInterval(std::chrono::milliseconds(20));
    connect(&FGapTimer, &QTimer::timeout, this, &TBurstAssembler::Flush);
}

std::chrono::milliseconds TBurstAssembler::Interval() const
{
    return FGapTimer.intervalAsDuration();
}

void TBurstAssembler::setInterval(std::chrono::milliseconds AInterval)
{
    FGapTimer.setInterval(std::max(AInterval, std::chrono::milliseconds(0)));
}

void TBurstAssembler::Feed(const QByteArray &ABytes)
{
    if (ABytes.isEmpty())
        return;
    FBuffer += ABytes;
    while (FBuffer.size() >= CMaxBurst) {
        const QByteArray burst = FBuffer.left(CMaxBurst);
        FBuffer.remove(0, CMaxBurst);
        deliver(burst);
    }
    // Restarted on every piece: the time-out counts from the last byte received.
    if (FBuffer.isEmpty())
        FGapTimer.stop();
    else
        FGapTimer.start();
}

void TBurstAssembler::Flush()
{
    FGapTimer.stop();
    if (FBuffer.isEmpty())
        return;
    QByteArray burst;
    burst.swap(FBuffer);
    deliver(burst);
}

void TBurstAssembler::Clear()
{
    FGapTimer.stop();
    FBuffer.clear();
}

void TBurstAssembler::deliver(const QByteArray &ABurst)
{
    if (FOnBurst)
        FOnBurst(ABurst);
}
