// The main window under load, offscreen: 1000 simulated modules answering one search (time
// until every row is listed, longest event-loop stall), a burst of 100,000 log entries
// (longest stall while the log takes them), a fleet job on all 1000 modules (backup,
// difference, apply, verify; time, longest stall, modules verified), and a search by address
// of a /16 on loopback (127.0.0.0/16, which holds the 1000 modules) at 2000 and 20,000
// datagrams per second (time, modules listed, longest stall). Prints figures.

#include "base/uGlobals.h"
#include "devices/uDevList.h"
#include "devices/uSearchSettings.h"
#include "jobsui/uWindowJobs.h"
#include "log/uLogSink.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "store/uDmDatabase.h"
#include "store/uSettings.h"
#include "transport/uSendIntf.h"
#include "window/uMain.h"
#include "window/uMainActions.h"
#include "window/uMainReach.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUdpSocket>
#include <cstdio>
#include <thread>

namespace {

// Both the number of modules the simulator is told to create and the number of rows the searches
// wait for.
constexpr int CModules = 1000;
constexpr int CLogEntries = 100000;

// Longest gap between ticks of a 1 ms timer: how long the event loop was kept busy.
class TStallProbe : public QObject
{
public:
    TStallProbe()
    {
        FTimer.setInterval(1);
        FTimer.setTimerType(Qt::PreciseTimer);
        // restart() returns the milliseconds since the previous tick and begins the next gap. A
        // busy loop delays the tick, so ticks at 1, 2 and 52 ms leave a maximum of 50.
        QObject::connect(&FTimer, &QTimer::timeout, this,
                         [this] { FiMax = std::max(FiMax, FClock.restart()); });
    }
    // Clears the last maximum, so one probe can serve several phases in turn.
    void Start()
    {
        FiMax = 0;
        FClock.start();
        FTimer.start();
    }
    // The time since the last tick counts too, because a stall still going on has had no tick to
    // record it: with a maximum of 12 and the last tick 80 ms ago, the result is 80. The clock
    // runs on afterwards, so call this once for each Start.
    qint64 Stop()
    {
        FTimer.stop();
        return std::max(FiMax, FClock.elapsed());
    }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FiMax = 0;
};

// Turns the event loop until the condition holds or the time is up. The call doesn't sleep when no
// events are pending, so the condition is tested very often and should be cheap.
bool WaitFor(const std::function<bool()> &ADone, int AiTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!ADone() && clock.elapsed() < AiTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so that a condition met during the last turn still counts as success.
    return ADone();
}

// Binding to port 0 lets the system choose a free port. The probe closes on return, which leaves
// the port free for the simulator.
quint16 FreePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDir bin(QCoreApplication::applicationDirPath());
    QTemporaryDir work;
    // Relative paths now resolve inside the temporary directory, which is removed at the end; the
    // delivered database is only copied from.
    QDir::setCurrent(work.path());
    QFile::copy(bin.filePath(QStringLiteral("data.db")), work.filePath(QStringLiteral("data.db")));
    GDmDatabase = std::make_unique<TDmDatabase>(work.filePath(QStringLiteral("data.db")),
                                                work.filePath(QStringLiteral("old.db")));
    GDmDatabase->DataModuleCreate();
    const quint16 port = FreePort();
    // The window's search and the simulator have to use the same port, so it is set before either
    // is started.
    GIniSearch.setSearchPort(port);

    QProcess sim;
    sim.start(bin.filePath(QStringLiteral("modsim")),
              {QStringLiteral("--count"), QString::number(CModules), QStringLiteral("--port"),
               QString::number(port)});
    // The first output on stdout is taken as the sign that the simulator is up.
    if (!sim.waitForReadyRead(20000)) {
        std::fprintf(stderr, "modsim did not start: %s\n", sim.readAllStandardError().constData());
        return 1;
    }

    // A phase that misses its goal sets this to 1 but doesn't end the run, so the later figures
    // are still printed.
    int status = 0;
    {
        // The block ends the window's life before the simulator is stopped and the global database
        // is released below.
        TfrmMain frm({QStringLiteral("127.0.0.1")});
        frm.show();
        // CurrentSend() can still be null just after show(), so the event loop is turned until a
        // transceiver is there.
        WaitFor([&] { return frm.CurrentSend() != nullptr; }, 5000);

        TStallProbe probe;
        QElapsedTimer clock;
        probe.Start();
        clock.start();
        frm.Actions()->ActionSearch->trigger();
        QTreeWidget *list = frm.DevList()->List();
        const bool all = WaitFor([&] { return list->topLevelItemCount() >= CModules; }, 30000);
        const qint64 listed = clock.elapsed();
        const qint64 stall = probe.Stop();
        std::printf("search answered by %d modules: %d rows listed in %lld ms, longest event-loop "
                    "stall %lld ms%s\n",
                    CModules, list->topLevelItemCount(), static_cast<long long>(listed),
                    static_cast<long long>(stall), all ? "" : " (NOT all listed)");
        std::fflush(stdout);
        if (!all)
            status = 1;

        // Entries come from another thread, as a transceiver's listener would log them.
        QPlainTextEdit *view = frm.LogEdit();
        TRichEditCtrl *log = frm.MainLog();
        probe.Start();
        clock.restart();
        // The writer runs while WaitFor turns the event loop here, so the stall shows how well the
        // window copes with entries arriving at the same time.
        std::thread writer([log] {
            for (int i = 0; i < CLogEntries; ++i)
                log->AddHint(QStringLiteral("entry %1 of the burst").arg(i));
        });
        // The burst counts as shown once the document's last block contains "entry 99999 ", the
        // text of the final entry.
        const auto done = [&] {
            return view->document()->lastBlock().text().contains(
                QStringLiteral("entry %1 ").arg(CLogEntries - 1));
        };
        const bool shown = WaitFor(done, 120000);
        // Needed after a timeout as well: destroying a std::thread that hasn't been joined ends
        // the program.
        writer.join();
        const qint64 took = clock.elapsed();
        std::printf("log burst of %d entries (window shown): last entry shown after %lld ms, "
                    "longest event-loop stall %lld ms, %d lines kept%s\n",
                    CLogEntries, static_cast<long long>(took), static_cast<long long>(probe.Stop()),
                    view->document()->blockCount(), shown ? "" : " (NOT all shown)");
        if (!shown)
            status = 1;

        // A job on every module, run on the window's own queues.
        TWindowJobRequest request;
        request.sCommand = QStringLiteral("bench");
        request.Options.bVerify = true;
        // Backups go to the temporary directory and disappear with it.
        request.Options.sBackupRoot = work.filePath(QStringLiteral("Backups"));
        const std::vector<TJobSetting> settings{{QStringLiteral("TCPTO"), QStringLiteral("120")},
                                                {QStringLiteral("UARTTE"), QStringLiteral("FAST")},
                                                {QStringLiteral("MID"), QStringLiteral("Hall")}};
        TDevices &devs = frm.CurrentSend()->GetDevices();
        // Targets come from the transceiver's registered devices, not from the rows of the list.
        // They hold plain pointers, so the device list must not be cleared until the job has
        // ended.
        for (int i = 0; i < devs.Count(); ++i) {
            TDevice *dev = devs.GetItem(i);
            request.Targets.push_back(
                TJobTarget{dev, JobModuleOf(dev), settings, QString(), QString()});
        }
        TWindowJobs *jobs = frm.Jobs();
        probe.Start();
        clock.restart();
        // Run starts the job, and the event loop turned by WaitFor carries it on, for ten minutes
        // at most.
        jobs->Run(request);
        const bool ended = WaitFor([&] { return !jobs->IsRunning(); }, 600000);
        const qint64 jobMs = clock.elapsed();
        const qint64 jobStall = probe.Stop();
        int verified = 0;
        for (const TJobRecord &r : jobs->Records())
            verified += r.State == TJobState::Verified ? 1 : 0;
        std::printf("job on %d modules (read, back up, send %zu differing commands each, read "
                    "back): %lld ms, longest event-loop stall %lld ms, %d verified%s\n",
                    int(request.Targets.size()), settings.size(), static_cast<long long>(jobMs),
                    static_cast<long long>(jobStall), verified, ended ? "" : " (NOT ended)");
        // Ending isn't enough: one target in any state other than Verified fails the run. The
        // comparison is with the targets collected, not with CModules.
        if (!ended || verified != int(request.Targets.size()))
            status = 1;

        // The search by address, from an empty list: the broadcast lists the modules at once,
        // then the sweep runs through the /16 in timer slices while answers come back.
        for (const int rate : {2000, 20000}) {
            // The button is found by its object name, so renaming it in the window breaks this
            // step.
            frm.findChild<QToolButton *>(QStringLiteral("cxButtonClearLvDevs"))->click();
            frm.SearchSettings()->RangesEdit()->setText(QStringLiteral("127.0.0.0/16"));
            frm.SearchSettings()->RateEdit()->setValue(rate);
            TMainReach *reach = frm.Reach();
            probe.Start();
            clock.restart();
            frm.Actions()->ActionSearch->trigger();
            // The stall after the broadcast's answers are listed: the sweep's own.
            TStallProbe sweepProbe;
            // Both probes run from here on: the first covers everything since the click, the
            // second only what follows the listing.
            WaitFor([&] { return list->topLevelItemCount() >= CModules; }, 30000);
            sweepProbe.Start();
            // The /16 has about 65,500 addresses, so sending takes about 33 s at 2000 per second
            // and a tenth of that at 20,000, well within the 120 s allowed.
            const bool sweepEnded = WaitFor([&] { return !reach->SweepRunning(); }, 120000);
            const qint64 sweepStall = sweepProbe.Stop();
            const qint64 sweepTook = clock.elapsed();
            const TSweepSummary summary = reach->Sweep()->Summary();
            std::printf("/16 search by address on loopback at %d/s: %llu of %llu sent in %lld "
                        "ms, %d modules listed, %d modules registered while it ran, longest "
                        "event-loop stall "
                        "%lld ms (%lld ms once the broadcast's rows were listed)%s\n",
                        rate, static_cast<unsigned long long>(summary.iSent),
                        static_cast<unsigned long long>(summary.iTotal),
                        static_cast<long long>(sweepTook), list->topLevelItemCount(),
                        summary.iAnswered, static_cast<long long>(probe.Stop()),
                        static_cast<long long>(sweepStall), sweepEnded ? "" : " (NOT ended)");
            std::fflush(stdout);
            if (!sweepEnded)
                status = 1;
        }
    }
    sim.terminate();
    sim.waitForFinished(5000);
    // Released here, while the QApplication and the temporary directory still exist; as a global
    // it would otherwise outlive both.
    GDmDatabase.reset();
    return status;
}
