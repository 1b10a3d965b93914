#pragma once
// TUnicastSweep: finds modules behind routers, where no broadcast reaches. The search word goes
// to every address of a TAddressTargets on the search port, paced at a settable rate, each
// datagram from the network transceiver's binding on the local address that the routing table
// picks for that destination; the answers come back to that binding and register modules
// exactly as broadcast answers do (TUdpTrx), and later commands go to them by unicast the same
// way. Runs on the event loop in short timer slices: no slice sends for more than a couple of
// milliseconds, so a window stays responsive during a sweep of a /16.

#include "base/uAddressTargets.h"
#include "base/uResStr.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>

class QTimer;
class TRouteProbe;
class TUdpTrx;

// The summary line in the log.
VANTA_RESSTR(resSweepDone, "Unicast search done: %1 of %2 addresses sent, %3 answered (%4 new)")
VANTA_RESSTR(resSweepStopped,
             "Unicast search stopped: %1 of %2 addresses sent, %3 answered (%4 new)")
VANTA_RESSTR(resSweepNoRoute, "; %1 not reachable (%2)")
VANTA_RESSTR(resSweepRefused, "; %1 sends refused by the system")

// How a sweep ended.
struct TSweepSummary
{
    quint64 iTotal = 0;    // addresses in the targets
    quint64 iSent = 0;     // datagrams sent
    quint64 iNoRoute = 0;  // no route to the address, or only from a local address not bound
    quint64 iFailed = 0;   // the system refused the send
    quint64 iSkipped = 0;  // the PC's own addresses, its networks' broadcast addresses
    int iAnswered = 0;     // modules newly registered while the sweep ran
    int iHeard = 0;        // modules that answered in the sweep's round, new or known
    bool bStopped = false; // Stop() ended it early
};

class TUnicastSweep : public QObject
{
    Q_OBJECT
public:
    static constexpr int CDefRate = 2000; // datagrams per second
    static constexpr int CMinRate = 1;
    static constexpr int CMaxRate = 50000; // beyond this a sweep is a flood
    // How long answers are awaited after the last datagram went out, unless set otherwise.
    static constexpr std::chrono::milliseconds CDefLinger{1500};

    // The transceiver must outlive the sweep; the sweep binds it when it is not yet bound.
    explicit TUnicastSweep(TUdpTrx *ATrx, QObject *AParent = nullptr);
    ~TUnicastSweep() override;

    int Rate() const { return FiRate; }
    // Clamped to CMinRate..CMaxRate; takes effect at once, also during a sweep.
    void setRate(int AiRate);
    // A quiet sweep (a program's own repeated look-up) writes only its warnings to the log.
    void setQuiet(bool AbQuiet) { FbQuiet = AbQuiet; }
    std::chrono::milliseconds Linger() const { return FLinger; }
    void setLinger(std::chrono::milliseconds ALinger) { FLinger = ALinger; }

    // Starts a sweep of the targets. False with the reason when one runs already, the targets
    // are empty, or the transceiver cannot bind its search port.
    bool Start(const TAddressTargets &ATargets, QString &AsError);
    // Ends a running sweep now; finished(bStopped = true) follows at once. No effect otherwise.
    void Stop();
    bool Running() const { return FbRunning; }
    const TAddressTargets &Targets() const { return FTargets; }
    TSweepSummary Summary() const { return FSummary; }

Q_SIGNALS:
    // After each slice that sent something: addresses done (sent or skipped) of the total.
    void progress(quint64 AiDone, quint64 AiTotal);
    // Once per Start that returned true: after the linger that follows the last datagram, or
    // at Stop().
    void finished(const TSweepSummary &ASummary);

private:
    void Slice();
    void SendOne(quint32 AAddress);
    void AllSent();
    void Finish(bool AbStopped);
    void Log(const QString &AsMsg, bool AbWarn);

    QPointer<TUdpTrx> FTrx;
    QTimer *FTimer;       // the pacing slices; child of this object
    QTimer *FLingerTimer; // child of this object
    TAddressTargets FTargets;
    TSweepSummary FSummary;
    QElapsedTimer FClock;
    size_t FiInterval = 0; // the next address: this interval of the targets,
    quint64 FiOffset = 0;  // this far into it
    quint64 FiDone = 0;
    double FdBudget = 0; // datagrams owed by the pace, not yet sent
    qint64 FiLastSliceNs = 0;
    qint64 FiLastProgressNs = 0;
    int FiRate = CDefRate;
    bool FbQuiet = false;
    quint64 FiRegisteredAtStart = 0;
    std::chrono::milliseconds FLinger = CDefLinger;
    bool FbRunning = false;
    std::unique_ptr<TRouteProbe> FRoute;
    QHash<quint32, int> FBindingOfSource; // local address -> binding index (-1: not bound)
    QSet<quint32> FLocalBroadcasts;       // a datagram there would reach every local module
    QByteArray FWord;                     // the search word as it goes on the wire
    QString FsLastNoRoute;                // the reason, told once in the summary
};

Q_DECLARE_METATYPE(TSweepSummary)
