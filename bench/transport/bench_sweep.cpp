// The unicast search of a /16 on loopback: how long it takes at a rate, how many of the
// simulated modules in it are found, and the longest the event loop waited for a turn meanwhile.
// Starts modsim with N modules on 127.88.0.2... and sweeps 127.88.0.0/16 from 127.0.0.1 (only
// loopback addresses are ever sent to).
// Usage: bench_sweep [N [RATE ...]]   (default 1000 modules, rates 2000 20000)

#include "BenchModsim.h"
#include "log/uLogSink.h"
#include "transport/uUdpTrx.h"
#include "transport/uUnicastSweep.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString CBase = QStringLiteral("127.88.0.2");
const QString CRange = QStringLiteral("127.88.0.0/16");

struct TRun
{
    double Seconds = 0;
    TSweepSummary Summary;
    int Registered = 0;
    double LongestGapMs = 0; // between two turns of a 1 ms timer
};

TRun SweepOnce(quint16 AiPort, int AiRate)
{
    TLogSink sink; // the window logs every answer
    TUdpTrx trx;
    trx.CreatLogCtrl(&sink);
    trx.SetQueueParams(3600000, 3);
    BenchLoopbackTrx(trx, AiPort);
    TUnicastSweep sweep(&trx);
    sweep.setRate(AiRate);
    sweep.setLinger(std::chrono::milliseconds(1000));
    TAddressTargets targets;
    QString why;
    targets.Add(CRange, why);

    TRun run;
    bool done = false;
    QObject::connect(&sweep, &TUnicastSweep::finished, &sweep, [&](const TSweepSummary &ASummary) {
        run.Summary = ASummary;
        done = true;
    });
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        run.LongestGapMs = std::max(run.LongestGapMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        sink.Flush();
    });
    tick.start(1);
    clock.start();
    sinceTick.start();
    if (!sweep.Start(targets, why)) {
        std::fprintf(stderr, "sweep not started: %s\n", qPrintable(why));
        return run;
    }
    const QDeadlineTimer deadline(600000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The linger after the last datagram is waiting, not sweeping.
    run.Seconds = clock.nsecsElapsed() / 1e9 - 1.0;
    run.Registered = trx.Devices().Count();
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int modules = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::vector<int> rates;
    for (int i = 2; i < argc; ++i)
        rates.push_back(std::atoi(argv[i]));
    if (rates.empty())
        rates = {2000, 20000};
    if (modules < 1 || modules > 65000 || rlim_t(modules) + 64 > BenchRaiseFileLimit()) {
        std::fprintf(stderr, "N=%d: 1..65000 modules, within the open file limit\n", modules);
        return 1;
    }
    const quint16 port = BenchFreePort(23000);
    QProcess sim;
    if (!BenchStartModSim(sim, {QStringLiteral("--base"), CBase, QStringLiteral("--count"),
                                QString::number(modules), QStringLiteral("--port"),
                                QString::number(port), QStringLiteral("--db"),
                                QStringLiteral("/nonexistent")})) {
        std::fprintf(stderr, "modsim did not start\n");
        return 1;
    }
    std::printf("sweep of %s (65,534 addresses), %d simulated modules in it\n", qPrintable(CRange),
                modules);
    std::printf("%-8s %-10s %-10s %-8s %-6s %-16s\n", "rate/s", "seconds", "sent", "found", "lost",
                "longest gap ms");
    for (const int rate : rates) {
        const TRun run = SweepOnce(port, rate);
        std::printf("%-8d %-10.2f %-10llu %-8d %-6d %-16.1f\n", rate, run.Seconds,
                    static_cast<unsigned long long>(run.Summary.iSent), run.Registered,
                    modules - run.Registered, run.LongestGapMs);
        std::fflush(stdout);
    }
    BenchStopModSim(sim);
    return 0;
}
