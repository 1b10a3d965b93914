/*
 * Runs the watcher: a timer-driven loop searches for modules once per period, hands what it heard
 * to the fleet state and saves the resulting changes and events to the inventory. When capture is
 * on, the time left between rounds goes to reading one module after another, and a capture that
 * has gone through its list ends with a commit. RunWatch sets up the state folder, inventory,
 * capture, session and metrics server in that order, leaves at the first that fails, then stays in
 * the event loop until a signal. The metrics server calls back into the running object for its
 * figures and its health.
 */
#include "tools/cli/CliWatch.h"

#include "model/uDevice.h"
#include "store/uSqlite.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliSignals.h"
#include "tools/cli/CliWatchCapture.h"
#include "watch/uFleetState.h"
#include "watch/uInventory.h"
#include "watch/uMetricsServer.h"
#include "watch/uStateFolder.h"
#include "watch/uWatchMetrics.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

qint64 UnixNow()
{
    return QDateTime::currentSecsSinceEpoch();
}

// One line on stdout, flushed at once: a journal or a pipe sees each event when it happens.
void Say(const QString &AsLine)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    std::fprintf(stdout, "%s %s\n", stamp.toUtf8().constData(), AsLine.toUtf8().constData());
    std::fflush(stdout);
}

// Keeps references to objects RunWatch owns, so those must outlive it. The work is driven by one
// single-shot timer that Step starts again only as it ends, so the timer cannot start a step
// inside another. FClock measures elapsed time for the schedule while UnixNow gives the times
// passed to the fleet state, so setting the system clock does not move the rounds.
class TWatchRun
{
public:
    TWatchRun(const TCliOptions &AOptions, TCliSession &ASession, TFleetState &AFleet,
              TInventory &AInventory, TWatchCapture *ACapture)
        : FOptions(AOptions), FSession(ASession), FFleet(AFleet), FInventory(AInventory),
          FCapture(ACapture)
    {
        FClock.start();
        FTimer.setSingleShot(true);
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { Step(); });
    }

    void Start() { FTimer.start(0); }
    void Stop()
    {
        // Stopping the timer is not enough: a stop in the middle of a step would be undone when
        // that step starts the timer again, so Step tests this flag too.
        FbStopped = true;
        FTimer.stop();
    }

    QByteArray Metrics() const
    {
        return RenderMetrics(FFleet, FSearch, UnixNow(), FOptions.Watch.iForgetAfterS);
    }

    // Empty while rounds keep coming and the inventory is saved.
    QString Health() const
    {
        if (!FsSaveError.isEmpty())
            return QStringLiteral("inventory not saved: ") + FsSaveError;
        // Late means three periods and one search wait after the last round ended: with a period
        // of 30 s and a wait of 2 s that is 92 s. Until the first round has ended FiLastRoundEnd
        // is -1 and no lateness is told.
        const qint64 late = 3 * FOptions.Watch.iEveryMs + FOptions.iWaitMs;
        const qint64 since = FClock.elapsed() - FiLastRoundEnd;
        if (FiLastRoundEnd >= 0 && since > late)
            return QStringLiteral("no search round for %1 s").arg(since / 1000);
        return QString();
    }

private:
    // The one place that decides what comes next: a due round first, then one module of a
    // capture, then a wait for the next round. Captures go one module at a time between rounds,
    // so a long capture never holds up the search.
    void Step()
    {
        if (FbStopped)
            return;
        if (FClock.elapsed() >= FiNextRound) {
            const qint64 started = FClock.elapsed();
            Round();
            // The period counts from the start of a round, not its end: with a period of 30 s, a
            // round that starts at 60 s and takes 4 s leaves 26 s for captures, and the next is
            // due at 90 s.
            FiNextRound = started + FOptions.Watch.iEveryMs;
        }
        if (FbStopped)
            return;
        // A new capture waits until the list of the running one is empty, so a capture longer than
        // its own period delays the next instead of mixing with it.
        if (FCapture != nullptr && FPending.isEmpty() && FClock.elapsed() >= FiNextCapture)
            BeginCapture();
        // The clock is read again because the round took time; when the next round is already due,
        // the pending modules wait for the step after it.
        if (!FPending.isEmpty() && FClock.elapsed() < FiNextRound) {
            CaptureOne(FPending.takeFirst());
            if (FPending.isEmpty())
                EndCapture();
            // A delay of zero goes back to the event loop between two modules, so a signal or a
            // metrics request gets its turn before the next read.
            FTimer.start(0);
            return;
        }
        // A round that overran its period leaves a negative rest, which becomes 0: the next round
        // then starts at once.
        FTimer.start(static_cast<int>(qMax<qint64>(0, FiNextRound - FClock.elapsed())));
    }

    void Round()
    {
        QElapsedTimer took;
        took.start();
        FDevs = FSession.SearchAfresh({});
        FSearch.bDone = true;
        FSearch.dDurationS = took.elapsed() / 1000.0;
        FSearch.iAnswers = static_cast<int>(FDevs.size());
        FiLastRoundEnd = FClock.elapsed();
        std::vector<TSighting> sightings;
        for (TDevice *dev : FDevs) {
            const TCliModule m = FSession.ModuleOf(dev);
            sightings.push_back({m.sMac, m.sIp, m.sName, m.sVersion, m.Conflicts});
        }
        // Persist is called even when the round brought no events, which is what retries an
        // earlier save that failed.
        Persist(FFleet.ApplyRound(sightings, UnixNow()));
    }

    void BeginCapture()
    {
        // Set before the list is made, so capture periods count from start to start. When no
        // device with a MAC was heard, the list stays empty and the next try comes a full period
        // later.
        FiNextCapture = FClock.elapsed() + FOptions.Watch.iCaptureEveryMs;
        QSet<QString> macs;
        for (TDevice *dev : FDevs)
            if (!dev->DsMac().isEmpty())
                macs.insert(dev->DsMac().toUpper());
        // The list holds MACs, not device pointers, because rounds in between replace the devices.
        // The set drops a MAC reported twice, and sorting gives a steady order that the set itself
        // does not have.
        FPending = QStringList(macs.cbegin(), macs.cend());
        std::sort(FPending.begin(), FPending.end());
        FiCaptured = FiCaptureFailed = 0;
        FBusy.clear();
        FCaptureClock.start();
    }

    void CaptureOne(const QString &AsMac)
    {
        // The latest round's device of that MAC: addresses may have moved since the capture began.
        TDevice *dev = nullptr;
        for (TDevice *d : FDevs)
            if (d->DsMac().toUpper() == AsMac)
                dev = d;
        if (dev == nullptr)
            return; // not heard in the latest round: nothing to read
        const TCaptureResult r = FCapture->CaptureOne(FSession, dev);
        // A read cut short by a signal says nothing about the module, so it counts neither as read
        // nor as failed.
        if (FSession.Interrupted())
            return;
        // Failed reads are in the busy figures too; a module refused before anything was read adds
        // 0 ms.
        FBusy.push_back(r.iBusyMs);
        if (!r.bOk) {
            ++FiCaptureFailed;
            CliMessage(QStringLiteral("capture of %1 failed: %2").arg(AsMac, r.sError));
            return;
        }
        ++FiCaptured;
        Persist(FFleet.ApplyCapture(AsMac, r.Drift, UnixNow()));
    }

    void EndCapture()
    {
        QString subject;
        QString error;
        if (!FCapture->Commit(subject, error))
            CliMessage(QStringLiteral("history not committed: %1").arg(error));
        std::sort(FBusy.begin(), FBusy.end());
        // With an even count this takes the upper of the two middle values: of 10, 20, 30 and 40
        // ms, index 2 gives 30. A capture that reached no module has no figures and shows 0.
        const qint64 median = FBusy.empty() ? 0 : FBusy[FBusy.size() / 2];
        const qint64 longest = FBusy.empty() ? 0 : FBusy.back();
        Say(QStringLiteral("capture: %1 modules read, %2 failed, in %3 s (each module's queue "
                           "busy: median %4 ms, longest %5 ms)%6")
                .arg(FiCaptured)
                .arg(FiCaptureFailed)
                .arg(FCaptureClock.elapsed() / 1000.0, 0, 'f', 1)
                .arg(median)
                .arg(longest)
                .arg(subject.isEmpty() ? QStringLiteral("; nothing changed")
                                       : QStringLiteral("; committed: ") + subject));
    }

    // Events go to the log at once; the database gets them with the changed modules in one
    // transaction. When that fails (a full disk) both wait in memory for the next try.
    void Persist(const std::vector<TWatchEvent> &AEvents)
    {
        for (const TWatchEvent &e : AEvents)
            Say(WatchEventText(e));
        // New events go behind those still waiting, so they are saved in the order they happened.
        // TakeDirty hands over the changed MACs, and FUnsaved collects them until a save succeeds.
        FUnsavedEvents.insert(FUnsavedEvents.end(), AEvents.begin(), AEvents.end());
        FUnsaved.unite(FFleet.TakeDirty());
        std::vector<TWatchedModule> modules;
        // Modules are looked up afresh on each try, so a late save writes their newest state and
        // not the one at the time of the failure. A MAC the fleet no longer knows is left out.
        for (const QString &mac : FUnsaved)
            if (const TWatchedModule *m = FFleet.Find(mac))
                modules.push_back(*m);
        try {
            FInventory.Save(modules, FUnsavedEvents);
        } catch (const EDatabaseError &e) {
            const QString why = QString::fromUtf8(e.what());
            // The same reason is told once, not with each round; Health goes on reporting it as
            // long as FsSaveError is set.
            if (why != FsSaveError)
                CliMessage(QStringLiteral("the inventory could not be saved (%1); the changes "
                                          "are kept and saved with the next round")
                               .arg(why));
            FsSaveError = why;
            return;
        }
        if (!FsSaveError.isEmpty())
            CliMessage(QStringLiteral("the inventory is saved again"));
        FsSaveError.clear();
        FUnsaved.clear();
        FUnsavedEvents.clear();
    }

    const TCliOptions &FOptions;
    TCliSession &FSession;
    TFleetState &FFleet;
    TInventory &FInventory;
    // Null when capture is off; RunWatch owns the object.
    TWatchCapture *FCapture;
    QTimer FTimer;
    QElapsedTimer FClock;
    bool FbStopped = false;
    // Zero makes the first round due as soon as the timer fires, and likewise the first capture
    // right after it.
    qint64 FiNextRound = 0;
    qint64 FiNextCapture = 0;
    qint64 FiLastRoundEnd = -1;
    std::vector<TDevice *> FDevs; // the latest round's; they die with the next search
    TSearchFigures FSearch;
    QStringList FPending; // MACs the running capture has still to read
    int FiCaptured = 0;
    int FiCaptureFailed = 0;
    std::vector<qint64> FBusy;
    QElapsedTimer FCaptureClock;
    QSet<QString> FUnsaved;
    std::vector<TWatchEvent> FUnsavedEvents;
    QString FsSaveError;
};

// Tells the reason and gives the failing exit status, so a set-up step can leave RunWatch in one
// statement.
int Refuse(const QString &AsReason)
{
    CliMessage(AsReason);
    return CExitFailed;
}

} // namespace

int RunWatch(const TCliOptions &AOptions)
{
    const TWatchOptions &w = AOptions.Watch;
    TStateFolder state;
    QString error;
    if (!state.Take(w.sStateDir.isEmpty() ? TStateFolder::DefaultDir() : w.sStateDir, error))
        return Refuse(error);

    TFleetState fleet;
    TInventory inventory;
    try {
        inventory.Open(state.FilePath(QStringLiteral("watch.db")));
        fleet.Load(inventory.LoadModules());
    } catch (const EDatabaseError &e) {
        return Refuse(
            QStringLiteral("the inventory cannot be opened: %1").arg(QString::fromUtf8(e.what())));
    }

    // Stays empty without a capture period, and TWatchRun takes the null pointer as capture being
    // off.
    std::unique_ptr<TWatchCapture> capture;
    if (w.iCaptureEveryMs > 0) {
        capture = std::make_unique<TWatchCapture>();
        const QString history =
            w.sHistoryDir.isEmpty() ? state.FilePath(QStringLiteral("history")) : w.sHistoryDir;
        if (!capture->Prepare(AOptions, history, error))
            return Refuse(error);
    }

    TCliSession session(AOptions);
    if (!session.Open(error))
        return Refuse(error);
    TWatchRun run(AOptions, session, fleet, inventory, capture.get());

    // Declared after run because its two callbacks refer to run: the server is destroyed first and
    // cannot call an object that is gone.
    std::unique_ptr<TMetricsServer> server;
    QString where = QStringLiteral("no metrics");
    if (w.sListen != QLatin1String("off")) {
        QHostAddress host;
        quint16 port = 0;
        if (!ParseListenAddress(w.sListen, host, port, error))
            return Refuse(error);
        server = std::make_unique<TMetricsServer>([&run] { return run.Metrics(); },
                                                  [&run] { return run.Health(); });
        if (!server->Listen(host, port, error))
            return Refuse(error);
        // An IPv6 address needs brackets in a URL, or its colons would run into the one before the
        // port: ::1 is shown as [::1].
        const QString shown = host.protocol() == QAbstractSocket::IPv6Protocol
                                  ? QStringLiteral("[%1]").arg(host.toString())
                                  : host.toString();
        where = QStringLiteral("metrics on http://%1:%2/metrics").arg(shown).arg(server->Port());
    }

    QEventLoop loop;
    TCliSignalGuard guard([&](int) {
        // The timer is stopped first so no new step begins; the interrupt then reaches a search or
        // read in progress, and the loop ends once control is back in it.
        run.Stop();
        session.Interrupt();
        loop.quit();
    });
    Say(QStringLiteral("watching: %1 modules known, a round every %2 s, state in %3, %4")
            .arg(fleet.Modules().size())
            .arg(w.iEveryMs / 1000.0)
            .arg(QDir::toNativeSeparators(state.Dir()), where));
    run.Start();
    loop.exec();
    Say(QStringLiteral("stopped by signal %1").arg(guard.Caught()));
    // A signal is the normal way to end the watcher, so it counts as success here.
    return CExitOk;
}
