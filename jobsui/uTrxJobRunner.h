#pragma once
// Runs a fleet job's batches on the window's own transceiver: the orders join the devices'
// queues, and the job goes on when the last queue drained or the deadline passed, from the
// event loop the window already runs (no wait of its own, so no handler of the window is
// entered while a step is under way).

#include "jobs/uFleetJob.h"

#include <QObject>
#include <functional>
#include <vector>

class QTimer;
class TTrx;

class TTrxJobRunner : public QObject
{
    Q_OBJECT
public:
    // ATrx: the transceiver now in place (null: none; the batch then ends at once).
    TTrxJobRunner(std::function<TTrx *()> ATrx, QObject *AParent = nullptr);
    ~TTrxJobRunner() override;

    // A TStartOrders for TFleetJob.
    void Start(const std::vector<TJobBatch> &ABatches, std::function<void()> ADone);
    // Drops what is still queued of the batch and ends it now (the job's stop test decides
    // what that means for the modules). Call while the devices still exist.
    void Abort();
    bool IsRunning() const { return FTrx != nullptr; }

private:
    void Drained(TDevice *ADev);
    void End();
    void EndLater();

    std::function<TTrx *()> FTrxOf;
    TTrx *FTrx = nullptr;
    std::vector<TDevice *> FDevs;     // the batch's devices
    std::vector<TDevice *> FWaiting;  // those whose queue has not drained yet
    std::vector<TJobBatch> FPending;  // waiting for the orders of others to leave the queue
    std::vector<TDevice *> FEnqueued; // those holding the job's orders
    std::function<void()> FDone;
    QTimer *FDeadline;
    quint64 FiBatch = 0;
};
