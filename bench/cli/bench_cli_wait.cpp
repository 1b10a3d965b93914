// Wall time of whole vanta-cli runs against N simulated modules on loopback (default 1000):
// a search, a set and a send by MAC (each searches first), next to the same runs listening the
// whole --wait (--gap 0), and to "vanta-cli --version" for what starting the process costs.
// Each run must find every module or succeed; the figures are medians of several runs.
// Usage: bench_cli_wait [N [RUNS]]; vanta-cli, modsim and data.db are taken from beside this
// program.

#include "bench/transport/BenchModsim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct TCase
{
    const char *Label;
    QStringList Args;
    int iLines; // stdout lines of a good run; -1: "--version", not counted
};

struct TRun
{
    double Ms = 0;
    bool bGood = false;
};

TRun RunOnce(const QString &AsCli, const QStringList &AArgs, int AiLines)
{
    QProcess cli;
    QElapsedTimer clock;
    clock.start();
    cli.start(AsCli, AArgs);
    if (!cli.waitForFinished(120000)) {
        cli.kill();
        cli.waitForFinished(3000);
        return {};
    }
    TRun run;
    run.Ms = clock.nsecsElapsed() / 1e6;
    const int lines = int(cli.readAllStandardOutput().count('\n'));
    run.bGood = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0 &&
                (AiLines < 0 || lines == AiLines);
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const rlim_t files = BenchRaiseFileLimit();
    if (rlim_t(count) + 64 > files) {
        std::fprintf(stderr, "N=%d needs more open files than the limit of %llu\n", count,
                     static_cast<unsigned long long>(files));
        return 1;
    }
    const QString dir = QCoreApplication::applicationDirPath();
    const QString cli = dir + QStringLiteral("/vanta-cli");
    const QString db = dir + QStringLiteral("/data.db");
    const quint16 port = BenchFreePort(23000);
    QProcess sim;
    if (!BenchStartModSim(sim, {QStringLiteral("--count"), QString::number(count),
                                QStringLiteral("--port"), QString::number(port),
                                QStringLiteral("--db"), db})) {
        std::fprintf(stderr, "modsim did not start\n");
        return 1;
    }
    const QStringList net{QStringLiteral("--port"), QString::number(port),
                          QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--db"),   db};
    // A module in the middle of the answers.
    const QString mac = QStringLiteral("02A5C0%1").arg((count + 1) / 2, 6, 16, QLatin1Char('0'));
    const QStringList set{QStringLiteral("set"), mac, QStringLiteral("LPORT=8000")};
    const QStringList send{QStringLiteral("send"), mac, QStringLiteral("AT+VER")};
    const QStringList whole{QStringLiteral("--gap"), QStringLiteral("0")};
    const std::vector<TCase> cases{
        {"--version (process start)", {QStringLiteral("--version")}, -1},
        {"search", net + QStringList{QStringLiteral("search")}, count},
        {"set MAC LPORT=8000", net + set, 1},
        {"send MAC AT+VER", net + send, 1},
        {"search --gap 0 (whole wait)", net + whole + QStringList{QStringLiteral("search")}, count},
        {"set MAC --gap 0 (whole wait)", net + whole + set, 1},
        {"send MAC --gap 0 (whole wait)", net + whole + send, 1},
    };

    std::printf("%d modules on loopback, %d runs each, wait 1500 ms\n", count, runs);
    std::printf("%-30s %-10s %-10s %-10s %-6s\n", "vanta-cli", "median s", "min s", "max s",
                "good");
    for (const TCase &c : cases) {
        std::vector<double> ms;
        int good = 0;
        for (int r = 0; r < runs; ++r) {
            const TRun run = RunOnce(cli, c.Args, c.iLines);
            ms.push_back(run.Ms);
            good += run.bGood ? 1 : 0;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-30s %-10.3f %-10.3f %-10.3f %d/%d\n", c.Label, ms[ms.size() / 2] / 1e3,
                    ms.front() / 1e3, ms.back() / 1e3, good, runs);
        std::fflush(stdout);
    }
    BenchStopModSim(sim);
    return 0;
}
