// How long one search takes to register every simulated module, and how many answers are lost.
// Starts modsim with N modules on 127.0.0.2... and searches from 127.0.0.1 several times.
// Beside the wall time, the CPU time this program's thread spent until then: on a busy machine
// the wall time mostly measures the simulator and the other load, the CPU time our own work.
// Usage: bench_udp_search [N ...]   (default 5000 10000); modsim is taken from beside this
// program. Each module is a socket of modsim: the file limit is raised for both.

#include "BenchModsim.h"
#include "log/uLogSink.h"
#include "transport/uUdpTrx.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int CRuns = 5;
constexpr int CWaitMs = 10000; // an answer not registered by then counts as lost

struct TRun
{
    double Ms;
    double CpuMs;
    int Found;
};

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

TRun SearchOnce(quint16 AiPort, int AiCount, bool AbLog)
{
    TLogSink sink; // the main window always logs every datagram
    TUdpTrx trx;
    if (AbLog)
        trx.CreatLogCtrl(&sink);
    trx.SetQueueParams(3600000, 3);
    BenchLoopbackTrx(trx, AiPort);
    QElapsedTimer clock;
    double doneMs = -1;
    double cpuStart = 0;
    double cpuMs = -1;
    trx.RegisterOnNewDev([&](TDevice *) {
        if (trx.Devices().Count() == AiCount) {
            doneMs = clock.nsecsElapsed() / 1e6;
            cpuMs = ThreadCpuMs() - cpuStart;
        }
    });
    QTimer tick;
    tick.start(10);
    cpuStart = ThreadCpuMs();
    clock.start();
    trx.Search();
    const QDeadlineTimer deadline(CWaitMs);
    while (doneMs < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (doneMs < 0)
        return {clock.nsecsElapsed() / 1e6, ThreadCpuMs() - cpuStart, trx.Devices().Count()};
    return {doneMs, cpuMs, trx.Devices().Count()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {5000, 10000};
    const rlim_t files = BenchRaiseFileLimit();
    for (const int n : counts)
        if (rlim_t(n) + 64 > files) {
            std::fprintf(stderr, "N=%d needs more open files than the limit of %llu\n", n,
                         static_cast<unsigned long long>(files));
            return 1;
        }

    std::printf("%-6s %-5s %-10s %-10s %-10s %-12s %-12s %-12s\n", "N", "log", "median ms",
                "min ms", "max ms", "lost (max)", "cpu med ms", "cpu min ms");
    for (const int n : counts)
        for (const bool log : {false, true}) {
            const quint16 port = BenchFreePort(21000);
            QProcess sim;
            if (!BenchStartModSim(sim, {QStringLiteral("--count"), QString::number(n),
                                        QStringLiteral("--port"), QString::number(port),
                                        QStringLiteral("--db"), QStringLiteral("/nonexistent")})) {
                std::fprintf(stderr, "modsim did not start for N=%d\n", n);
                return 1;
            }
            std::vector<double> times;
            std::vector<double> cpu;
            int worstLost = 0;
            for (int r = 0; r < CRuns; ++r) {
                const TRun run = SearchOnce(port, n, log);
                times.push_back(run.Ms);
                cpu.push_back(run.CpuMs);
                worstLost = std::max(worstLost, n - run.Found);
            }
            std::sort(times.begin(), times.end());
            std::sort(cpu.begin(), cpu.end());
            std::printf("%-6d %-5s %-10.1f %-10.1f %-10.1f %-12d %-12.1f %-12.1f\n", n,
                        log ? "yes" : "no", times[times.size() / 2], times.front(), times.back(),
                        worstLost, cpu[cpu.size() / 2], cpu.front());
            std::fflush(stdout);
            BenchStopModSim(sim);
        }
    return 0;
}
