#include "jobsui/uTrxJobRunner.h"

#include "model/uDevice.h"
#include "model/uOrder.h"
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
    if (FTrx == nullptr) {
        EndLater();
        return;
    }
    qint64 longest = 0;
    for (const TJobBatch &b : ABatches) {
        if (b.Dev == nullptr || b.Orders.empty())
            continue;
        for (TOrder *order : b.Orders)
            order->setOrderStatus(osUnExecuted);
        FTrx->Enqueue(b.Dev, b.Orders);
        FDevs.push_back(b.Dev);
        longest = std::max<qint64>(longest, qint64(b.Orders.size()));
    }
    FWaiting = FDevs;
    FTrx->RegisterOnQueueDrained([this](TDevice *ADev) { Drained(ADev); });
    // Every order sent 1 + resend times, one step to time out and one to report; the queues
    // run side by side, so the longest counts.
    const qint64 interval = std::max(FTrx->SendTimer()->interval(), 1);
    const qint64 worst = longest * (FTrx->iReSendNum() + 3) * interval + CSlackMs;
    FDeadline->start(int(std::min<qint64>(worst, std::numeric_limits<int>::max())));
    if (FWaiting.empty()) {
        EndLater();
        return;
    }
    // Walked as a copy: a serial send may let queues drain meanwhile.
    const std::vector<TDevice *> starting = FDevs;
    for (TDevice *dev : starting)
        if (FTrx != nullptr)
            FTrx->StartQueue(dev);
}

void TTrxJobRunner::Drained(TDevice *ADev)
{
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
        // Past its end nothing of the batch may go out any more.
        for (TDevice *dev : FDevs)
            FTrx->ClearQueue(dev);
    }
    FTrx = nullptr;
    FDevs.clear();
    FWaiting.clear();
    // Owned here while it runs: it may start the next batch, which sets a new FDone.
    if (std::function<void()> done = std::exchange(FDone, nullptr))
        done();
}
