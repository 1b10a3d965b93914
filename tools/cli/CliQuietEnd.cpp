/*
 * Keeps two marks, the last send and the last answer, on one clock. Check turns them into a due
 * time, then quits the loop or sleeps for the remainder.
 */
#include "tools/cli/CliQuietEnd.h"

#include <QEventLoop>
#include <algorithm>

TCliQuietEnd::TCliQuietEnd(QEventLoop &ALoop, std::chrono::milliseconds AGap,
                           std::chrono::milliseconds AFloor)
    : FLoop(ALoop), FiGapMs(AGap.count()), FiFloorMs(std::max(AGap, AFloor).count())
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TCliQuietEnd::Check);
    FClock.start();
}

void TCliQuietEnd::Sent()
{
    FiLastSentMs = FClock.elapsed();
}

void TCliQuietEnd::Heard()
{
    // A storm of answers only moves the mark; the timer looks at it when it fires.
    FiLastHeardMs = FClock.elapsed();
}

void TCliQuietEnd::Allow()
{
    if (FbAllowed)
        return;
    FbAllowed = true;
    Check();
}

void TCliQuietEnd::setSending(bool AbSending)
{
    FbSending = AbSending;
    if (AbSending)
        FTimer.stop();
    else
        Check();
}

void TCliQuietEnd::Check()
{
    if (!FbAllowed || FbSending || FbEnded || FiGapMs <= 0)
        return;
    // With a gap of 150 and a floor of 200, a send at 0 and an answer at 30 give max(180, 200) =
    // 200; an answer at 90 moves it to 240.
    const qint64 due = std::max(FiLastHeardMs + FiGapMs, FiLastSentMs + FiFloorMs);
    const qint64 now = FClock.elapsed();
    if (now < due) {
        FTimer.start(int(due - now));
        return;
    }
    FbEnded = true;
    FLoop.quit();
}
