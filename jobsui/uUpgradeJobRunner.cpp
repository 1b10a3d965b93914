/*
 * Takes a list of modules through a firmware upgrade in two phases and keeps their outcomes in
 * FJob, where a module has the same index as in FTargets. Start passes over targets that cannot
 * begin and opens the transfers; StartAfter leaves that phase out and records a known outcome.
 * Ends of transfers are told to ModuleEnded, which waits until none is open and then begins the
 * search for the new versions or concludes. The search runs on a timer until FJob has its proofs
 * or the wait is over. Conclude shuts down what still runs and emits finished() once, whichever
 * path led there.
 */
#include "jobsui/uUpgradeJobRunner.h"

#include "base/uAddressTargets.h"
#include "fwup/uFwUpSvr.h"
#include "fwup/uFwUpWorkflow.h"
#include "model/uDevice.h"
#include "plugins/wifi/uWifiUpgrade.h"
#include "transport/uReach.h"
#include "transport/uUdpTrx.h"
#include "transport/uUnicastSweep.h"

#include <QTimer>
#include <chrono>

namespace {
// How often the modules waiting for their proof are looked up in the device list.
constexpr int CProofTickMs = 250;
constexpr std::chrono::milliseconds CProofSweepLinger{500};

QString WithoutLineEnd(QString AsText)
{
    return AsText.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}
} // namespace

QString UpgradeCommandWord(TUpgradeKind AKind)
{
    return AKind == TUpgradeKind::Ethernet ? QStringLiteral("eth-upgrade")
                                           : QStringLiteral("wifi-upgrade");
}

// One module's upgrade: its workflow (Ethernet) or its download server session (Wi-Fi).
struct TUpgradeJobRunner::TModuleRun
{
    size_t iIndex = 0;
    TDevice *Dev = nullptr;
    std::shared_ptr<TFwUpWorkflow> Flow;
    std::unique_ptr<TWifiUpgrade> Wifi;
    bool bStarted = false; // Wi-Fi: its server listens (or it ended before): the next may start
};

// FJob gets one module per target in the same order, including those that will be skipped: this is
// what lets an index into FTargets serve for the records too.
TUpgradeJobRunner::TUpgradeJobRunner(TUpgradeKind AKind, const QString &AsFile,
                                     const std::vector<TJobTarget> &ATargets,
                                     TUpgradeServices AServices, QObject *AParent)
    : QObject(AParent), FKind(AKind), FsFile(AsFile), FTargets(ATargets),
      FServices(std::move(AServices)), FJob([&ATargets] {
          std::vector<TJobModule> modules;
          for (const TJobTarget &t : ATargets)
              modules.push_back(t.Module);
          return modules;
      }()),
      FProofTimer(new QTimer(this))
{
    FProofTimer->setInterval(CProofTickMs);
    connect(FProofTimer, &QTimer::timeout, this, &TUpgradeJobRunner::ProofTick);
}

TUpgradeJobRunner::~TUpgradeJobRunner()
{
    // Leaving the upgrade server (the last one to leave stops it) and ending the download
    // servers; no signal of theirs may reach this object any more.
    for (auto &run : FRuns) {
        if (run->Flow) {
            // Disconnected before it is closed: an end signal raised by closing would run
            // ModuleEnded and could emit finished() from an object half gone.
            run->Flow->disconnect(this);
            run->Flow->Close();
        }
        if (run->Wifi) {
            run->Wifi->disconnect(this);
            run->Wifi->Stop();
        }
    }
}

bool TUpgradeJobRunner::Uses(const TDevice *ADev) const
{
    if (ADev == nullptr || Finished())
        return false;
    for (const TJobTarget &t : FTargets)
        if (t.Dev == ADev)
            return true;
    return false;
}

// Skipping comes first because both ways of starting pass over records in a final state before
// they touch Dev: a null device must be final by then.
void TUpgradeJobRunner::Start()
{
    for (size_t i = 0; i < FTargets.size(); ++i) {
        const TJobTarget &t = FTargets[i];
        if (!t.sNotStarted.isEmpty() || t.Dev == nullptr)
            FJob.Skip(i, t.sNotStarted);
    }
    if (FKind == TUpgradeKind::Ethernet)
        StartEthernet();
    else
        StartWifiFrom(0);
}

void TUpgradeJobRunner::StartAfter(bool AbTaken, const QString &AsReason)
{
    for (size_t i = 0; i < FTargets.size(); ++i) {
        const TJobTarget &t = FTargets[i];
        if (!t.sNotStarted.isEmpty() || t.Dev == nullptr) {
            FJob.Skip(i, t.sNotStarted);
            continue;
        }
        FJob.Begin(i);
        if (AbTaken)
            FJob.Accepted(i, FServices.iProofWaitS > 0);
        else
            FJob.Fail(i, AsReason);
    }
    ModuleEnded();
}

void TUpgradeJobRunner::StartEthernet()
{
    const std::shared_ptr<ISubject_FwUp> svr =
        FServices.EthServer ? FServices.EthServer() : nullptr;
    // Null when the service gives another kind of server, or none; the binding index then comes
    // from the device instead of the server's list.
    const auto *server = dynamic_cast<const TFwUpSvr *>(svr.get());
    // The server numbers its bindings by the address list it made when it started: started
    // first (when some module is on a segment of ours), so that the list is there. When it
    // cannot start, each module's start says why.
    bool anyOnSegment = false;
    for (size_t i = 0; i < FTargets.size(); ++i)
        anyOnSegment =
            anyOnSegment ||
            (!IsFinalJobState(FJob.Records()[i].State) &&
             WhyNotOnSegment(FTargets[i].Dev->BindIP(), FTargets[i].Dev->BindPeerIP()).isEmpty());
    // True only when the server was idle and this call started it. One that was already active may
    // serve others and is left running below.
    const bool startedHere =
        svr != nullptr && anyOnSegment && !svr->GetbServerActive() && svr->StartServer();
    bool anyStarted = false;
    for (size_t i = 0; i < FTargets.size(); ++i) {
        if (IsFinalJobState(FJob.Records()[i].State))
            continue;
        TDevice *dev = FTargets[i].Dev;
        FJob.Begin(i);
        // A module behind a router never gets the server's BOOTP answer.
        const QString whyOff = WhyNotOnSegment(dev->BindIP(), dev->BindPeerIP());
        const bool listed = server != nullptr && svr->GetbServerActive();
        const int index = listed ? server->IpList().indexOf(dev->BindIP()) : dev->BindIndex();
        if (svr == nullptr) {
            FJob.Skip(i, QStringLiteral("no upgrade server"));
        } else if (!whyOff.isEmpty()) {
            FJob.Skip(i, whyOff);
        } else if (svr->ObserverDevIpExists(dev->BindPeerIP())) {
            FJob.Skip(
                i,
                QStringLiteral("another upgrade of the module at %1 is on").arg(dev->BindPeerIP()));
        } else if (index < 0) {
            FJob.Skip(i, QStringLiteral("the local address %1 that heard the module is gone")
                             .arg(dev->BindIP()));
        } else {
            auto run = std::make_unique<TModuleRun>();
            run->iIndex = i;
            run->Dev = dev;
            run->Flow = std::make_shared<TFwUpWorkflow>(svr);
            TFwUpWorkflow *flow = run->Flow.get();
            connect(flow, &TFwUpWorkflow::progressChanged, this,
                    [this, i](qint64 AiAcked, qint64 AiTotal) {
                        FJob.Transferred(i, AiAcked, AiTotal);
                    });
            // The workflow is closed before ModuleEnded is told, so the job goes on with this one
            // already out of the way. A failure without a caption is recorded as a stop.
            connect(flow, &TFwUpWorkflow::attemptEnded, this, [this, i, flow](bool AbOk) {
                if (AbOk)
                    FJob.Accepted(i, FServices.iProofWaitS > 0);
                else if (const QString why = flow->FailureCaption(); !why.isEmpty())
                    FJob.Fail(i, why);
                else
                    FJob.Fail(i, QStringLiteral("stopped"));
                flow->Close();
                ModuleEnded();
            });
            const bool started =
                flow->Start(FsFile, dev->DsMac(), dev->BindPeerIP(), dev->BindIP(), index);
            // The module counts as skipped, not failed, and its workflow is cut off from this
            // object so that no late signal gives it a second outcome. The run still goes into
            // FRuns and is closed with the others.
            if (!started) {
                const QString why = flow->StartError();
                FJob.Skip(i, why.isEmpty() ? QStringLiteral("the upgrade did not start") : why);
                flow->disconnect(this);
            }
            anyStarted = anyStarted || started;
            FRuns.push_back(std::move(run));
        }
    }
    // No workflow holds the server this job started: its ports go again.
    if (startedHere && !anyStarted)
        svr->StopServer();
    // Needed for the case that no workflow started: no signal will come then, and without this
    // call the job would not end. With transfers under way it returns without effect.
    ModuleEnded();
}

// Starts at most one download server, for the first module from AFrom on that can have one, and
// returns; that module's startNext calls this again for the next index. With three modules of
// which the second cannot reach its server, the call for 0 starts the first, the call for 1 fails
// the second and starts the third in the same loop, and the call for 3 finds nothing left and goes
// to ModuleEnded.
void TUpgradeJobRunner::StartWifiFrom(size_t AFrom)
{
    // A call queued by startNext may come after Stop; it must not open a server for a job that is
    // over.
    if (FbConcluded)
        return;
    TUdpTrx *trx = FServices.Trx ? FServices.Trx() : nullptr;
    for (size_t i = AFrom; i < FTargets.size(); ++i) {
        if (IsFinalJobState(FJob.Records()[i].State))
            continue;
        TDevice *dev = FTargets[i].Dev;
        FJob.Begin(i);
        if (trx == nullptr) {
            FJob.Skip(i, QStringLiteral("no network"));
            continue;
        }
        // The module fetches the image from the local address that routes to it.
        QString serverIp = LocalAddressTowards(dev->BindPeerIP());
        if (serverIp.isEmpty())
            serverIp = dev->BindIP();
        const QString unreachable = WhyServerUnreachable(serverIp, dev->DsIp());
        if (!unreachable.isEmpty()) {
            FJob.Fail(i,
                      QStringLiteral("server not reachable from the module: %1").arg(unreachable));
            continue;
        }
        auto run = std::make_unique<TModuleRun>();
        run->iIndex = i;
        run->Dev = dev;
        // The transceiver and the device are held as plain pointers: the job has to be stopped
        // before either goes away.
        run->Wifi = std::make_unique<TWifiUpgrade>(
            [trx, dev](const QString &AsText) { trx->SendStrToDev(dev, AsText); });
        run->Wifi->SetTimeoutSeconds(FServices.iWifiTimeoutS);
        TModuleRun *r = run.get();
        TWifiUpgrade *up = run->Wifi.get();
        // The next module's server starts once this one listens, on the next free port.
        const auto startNext = [this, r, i] {
            // Both the sending of the command and the end of the module come here; without the
            // flag the next module would be started twice.
            if (r->bStarted)
                return;
            r->bStarted = true;
            // Queued, not called: ModuleText may be walking FRuns when a session ends, and
            // starting the next module adds to that vector.
            QTimer::singleShot(0, this, [this, i] { StartWifiFrom(i + 1); });
        };
        const auto ended = [this, up, startNext] {
            up->Stop();
            startNext();
            ModuleEnded();
        };
        connect(up, &TWifiUpgrade::CommandSent, this, [this, i, startNext](const QString &AsCmd) {
            FJob.AddReply(i, WithoutLineEnd(AsCmd));
            startNext();
        });
        connect(up, &TWifiUpgrade::Progress, this,
                [this, i](qint64 AiSent, qint64 AiSize) { FJob.Transferred(i, AiSent, AiSize); });
        connect(up, &TWifiUpgrade::Succeeded, this, [this, i, ended] {
            FJob.Accepted(i, FServices.iProofWaitS > 0);
            ended();
        });
        connect(up, &TWifiUpgrade::Failed, this, [this, i, up, ended](const QString &AsAnswer) {
            FJob.Fail(i,
                      QStringLiteral("%1 refused: %2").arg(WithoutLineEnd(up->Command()), AsAnswer),
                      AsAnswer);
            ended();
        });
        connect(up, &TWifiUpgrade::TimedOut, this, [this, i, ended] {
            FJob.TimeOut(i, QStringLiteral("no word for %1 s").arg(FServices.iWifiTimeoutS));
            ended();
        });
        connect(up, &TWifiUpgrade::ServerFailed, this, [this, i, ended](const QString &AsWhy) {
            FJob.Fail(i, QStringLiteral("download server: %1").arg(AsWhy));
            ended();
        });
        // In FRuns before Start, so that a text coming in for the device finds its session. The
        // pointers r and up stay valid, as the objects themselves do not move.
        FRuns.push_back(std::move(run));
        QString error;
        // The loop goes on to the next module by itself here. The handlers are cut off first,
        // since they would record a second outcome and queue that module again.
        if (!up->Start(FServices.sFeedpost, FsFile, serverIp, error)) {
            up->disconnect(this);
            FJob.Fail(i, QStringLiteral("download server: %1").arg(error));
            continue;
        }
        return; // the rest follow when this one's server listens
    }
    ModuleEnded();
}

// The text is recorded before the session gets it, because the session may end the module on it.
// The record takes it trimmed and leaves out blank ones; the session gets it as it came.
void TUpgradeJobRunner::ModuleText(TDevice *ADev, const QString &AsText)
{
    for (auto &run : FRuns)
        if (run->Dev == ADev && run->Wifi && run->Wifi->IsWaiting()) {
            if (!AsText.trimmed().isEmpty())
                FJob.AddReply(run->iIndex, AsText.trimmed());
            run->Wifi->ModuleText(AsText);
        }
}

void TUpgradeJobRunner::ModuleEnded()
{
    if (FbConcluded || FJob.Transferring())
        return;
    if (FJob.AwaitsProof())
        BeginProof();
    else
        Conclude();
}

void TUpgradeJobRunner::BeginProof()
{
    if (FProofTimer->isActive())
        return;
    // The clock starts before the first search, which notes its own time from it.
    FProofClock.start();
    SearchForUnproved();
    FProofTimer->start();
}

// The device list is read before the deadline is tested, so a version that came in just before the
// end of the wait still counts. With the default values the ticks come every 250 ms, a new search
// about every eighth tick (2000 ms), and the wait ends at 60 * 1000 = 60000 ms.
void TUpgradeJobRunner::ProofTick()
{
    if (TUdpTrx *trx = FServices.Trx ? FServices.Trx() : nullptr) {
        TDevices &devs = trx->GetDevices();
        for (int i = 0; i < devs.Count(); ++i)
            if (const TDevice *dev = devs.GetItem(i))
                FJob.Seen(dev->DsMac(), dev->DsVer());
    }
    if (!FJob.AwaitsProof()) {
        Conclude();
        return;
    }
    if (FProofClock.elapsed() >= qint64(FServices.iProofWaitS) * 1000) {
        FJob.EndProof(FServices.iProofWaitS);
        Conclude();
        return;
    }
    if (FProofClock.elapsed() - FiLastSearchMs >= FServices.iSearchEveryMs)
        SearchForUnproved();
}

void TUpgradeJobRunner::SearchForUnproved()
{
    FiLastSearchMs = FProofClock.elapsed();
    TUdpTrx *trx = FServices.Trx ? FServices.Trx() : nullptr;
    if (trx == nullptr)
        return;
    // A module back on its own segment hears the broadcast; one behind a router only a search
    // sent to its address.
    trx->Search();
    QStringList addresses;
    for (const size_t i : FJob.AwaitingProof())
        addresses << FJob.Records()[i].Module.sIp;
    TAddressTargets targets;
    QString error;
    // Addresses that cannot be read cost this round its directed search; the broadcast is already
    // out.
    if (!targets.Add(addresses.join(QLatin1Char(',')), error))
        return;
    if (FSweep == nullptr) {
        FSweep = new TUnicastSweep(trx, this);
        FSweep->setRate(TUnicastSweep::CMaxRate);
        FSweep->setLinger(CProofSweepLinger);
        FSweep->setQuiet(true); // one look-up every few seconds: no start and end lines each time
    }
    if (!FSweep->Running())
        FSweep->Start(targets, error);
}

void TUpgradeJobRunner::Stop()
{
    FJob.Cancel(QStringLiteral("the job was stopped"));
    Conclude();
}

void TUpgradeJobRunner::Conclude()
{
    if (FbConcluded)
        return;
    // Set before anything is closed: should closing raise an end signal, ModuleEnded returns at
    // once and finished() is not sent twice.
    FbConcluded = true;
    FProofTimer->stop();
    if (FSweep != nullptr)
        FSweep->Stop();
    for (auto &run : FRuns) {
        if (run->Flow)
            run->Flow->Close();
        if (run->Wifi)
            run->Wifi->Stop();
    }
    Q_EMIT finished();
}
