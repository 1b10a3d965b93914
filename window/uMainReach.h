#pragma once
// The window's reach beyond its own networks: a search runs the broadcast and, when addresses
// are typed in the search drop-down or picked in the address book, the paced unicast sweep of
// them, with its progress and Stop in the device list's tool bar. It also takes the registry's
// later news of a listed module (a conflict, another path) to its row.

#include "base/uAddressTargets.h"
#include "transport/uUdpTrx.h"
#include "transport/uUnicastSweep.h"

#include <QObject>
#include <QPointer>
#include <functional>

class ISend;
class TDevListPane;
class TSearchSettings;
class TTransportHost;

class TMainReach : public QObject
{
    Q_OBJECT
public:
    TMainReach(TTransportHost *ATransport, TSearchSettings *ASearch, TDevListPane *ADevList,
               QWidget *AWindow);
    ~TMainReach() override;

    // One search: the typed addresses and AExtra are checked first (a wrong entry is told and
    // nothing is sent), then the broadcast goes and the sweep starts. A sweep still running is
    // stopped for the new one. False when nothing was sent.
    bool Search(const TAddressTargets &AExtra = TAddressTargets());
    void StopSweep();
    bool SweepRunning() const;
    TUnicastSweep *Sweep() const { return FSweep; }

    // A new transceiver is in place: a running sweep ends, changes of devices come from it.
    void TransportChanged(bool AbNetwork);

private:
    void OnFinished(const TSweepSummary &ASummary);

    TTransportHost *FTransport;
    TSearchSettings *FSearch;
    TDevListPane *FDevList;
    QWidget *FWindow;
    QPointer<TUnicastSweep> FSweep; // child of this object, for the transceiver FSweepTrx
    QPointer<TUdpTrx> FSweepTrx;
};
