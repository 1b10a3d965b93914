#include "jobsui/uTrxJobRunner.h"

#include "model/uDevice.h"
#include "model/uOrder.h"
#include "model/uRestartOrder.h"
#include "transport/uTRX.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {
constexpr qint64 CSlackMs = 2000;
} // namespace

TTrxJobRunner::TTrxJobRunner(std::function<TTrx *()> ATrx, QObject *AParent)
    : QObject(AParent), FTrxOf(std::move(ATrx)), FDeadline(new QTimer(this))
{
    FDeadline->setSingleShot(true);
    connect(FDeadline, &QTimer::timeout, this, &TTrxJobRunner::End);
}

TTrxJobRunner::~TTrxJobRunner()
{
    // Never a call back into a job that is going away with us.
    FDone = nullptr;
    if (FTrx != nullptr)
        FTrx->RegisterOnQueueDrained(nullptr);
}

void TTrxJobRunner::Start(const std::vector<TJobBatch> &ABatches, std::function<void()> ADone)
{
    FDone = std::move(ADone);
    ++FiBatch;
    FTrx = FTrxOf ? FTrxOf() : nullptr;
    FDevs.clear();
    FWaiting.clear();
    FPending.clear();
    FEnqueued.clear();
    if (FTrx == nullptr) {
        EndLater();
        return;
    }
    qint64 longest = 0;
    qint64 restartMs = 0; // a restarted module is waited for until it is back
    std::vector<TDevice *> starting;
    for (const TJobBatch &b : ABatches) {
        if (b.Dev == nullptr || b.Orders.empty())
            continue;
        qint64 restarts = 0;
        for (TOrder *order : b.Orders) {
            order->setOrderStatus(osUnExecuted);
            restarts += AwaitedRestartTime(*order).count();
        }
        restartMs = std::max(restartMs, restarts);
        FDevs.push_back(b.Dev);
        longest = std::max<qint64>(longest, qint64(b.Orders.size()));
        // Behind orders of others (the grid's reads) the job's could be dropped by a refusal of
        // theirs: they join the queue once it has drained.
        if (b.Dev->Queue().empty()) {
            FTrx->Enqueue(b.Dev, b.Orders);
            FEnqueued.push_back(b.Dev);
            starting.push_back(b.Dev);
        } else {
            FPending.push_back(b);
        }
    }
    FWaiting = FDevs;
    FTrx->RegisterOnQueueDrained([this](TDevice *ADev) { Drained(ADev); });
    // Every order sent 1 + resend times, one step to time out and one to report; the queues
    // run side by side, so the longest counts (twice while some wait for their queue).
    const qint64 interval = std::max(FTrx->SendTimer()->interval(), 1);
    const qint64 worst =
        (longest * (FTrx->iReSendNum() + 3) * interval + restartMs) * (FPending.empty() ? 1 : 2) +
        CSlackMs;
    FDeadline->start(int(std::min<qint64>(worst, std::numeric_limits<int>::max())));
    if (FWaiting.empty()) {
        EndLater();
        return;
    }
    // Walked as a copy: a serial send may let queues drain meanwhile.
    for (TDevice *dev : starting)
        if (FTrx != nullptr)
            FTrx->StartQueue(dev);
}

void TTrxJobRunner::Drained(TDevice *ADev)
{
    const auto pending = std::find_if(FPending.begin(), FPending.end(),
                                      [ADev](const TJobBatch &b) { return b.Dev == ADev; });
    if (pending != FPending.end()) {
        // The others' orders are done: the job's go now, from the event loop (the transceiver
        // is in the middle of its own step).
        const TJobBatch batch = *pending;
        FPending.erase(pending);
        QTimer::singleShot(0, this, [this, batch, id = FiBatch] {
            if (id != FiBatch || FTrx == nullptr)
                return;
            FTrx->Enqueue(batch.Dev, batch.Orders);
            FEnqueued.push_back(batch.Dev);
            FTrx->StartQueue(batch.Dev);
        });
        return;
    }
    FWaiting.erase(std::remove(FWaiting.begin(), FWaiting.end(), ADev), FWaiting.end());
    // Later, from the event loop: the transceiver is in the middle of its own step now.
    if (FWaiting.empty())
        EndLater();
}

void TTrxJobRunner::EndLater()
{
    // An end meant for this batch never ends the one that may follow it.
    QTimer::singleShot(0, this, [this, batch = FiBatch] {
        if (batch == FiBatch)
            End();
    });
}

void TTrxJobRunner::Abort()
{
    End();
}

void TTrxJobRunner::End()
{
    FDeadline->stop();
    if (FTrx != nullptr) {
        FTrx->RegisterOnQueueDrained(nullptr);
        // Past its end nothing of the batch may go out any more (a queue still holding only
        // the orders of others is left alone).
        for (TDevice *dev : FEnqueued)
            FTrx->ClearQueue(dev);
    }
    FTrx = nullptr;
    FDevs.clear();
    FWaiting.clear();
    FPending.clear();
    FEnqueued.clear();
    // Owned here while it runs: it may start the next batch, which sets a new FDone.
    if (std::function<void()> done = std::exchange(FDone, nullptr))
        done();
}
