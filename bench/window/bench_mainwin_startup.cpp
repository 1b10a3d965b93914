// Start-up: process start to the window shown, for Vanta with the delivered database and for a
// minimal Qt Widgets program started the same way (offscreen); prints medians and their ratio.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times two programs from launch to their first "shown" line and prints both medians and the
// ratio. main asks Median for each program, Median repeats TimeToShown CRuns times, and a single
// failed run gives up the whole measurement with exit code 1. The programs must lie beside this
// one and print "shown" on standard output.
constexpr int CRuns = 7;

// Milliseconds from start to the "shown" line; -1 on failure.
qint64 TimeToShown(const QString &AsProgram, const QStringList &AArgs, const QString &AsDir)
{
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(AsDir);
    // The clock runs before the process is started, so creating the process counts too.
    QElapsedTimer clock;
    clock.start();
    proc.start(AsProgram, AArgs);
    // The 20 seconds apply to each wait for output, not to the run; a process that fails to start
    // or ends silently also leaves the loop.
    while (proc.waitForReadyRead(20000)) {
        if (proc.readAllStandardOutput().contains("shown")) {
            // Taken before the wait for the exit, so shutting down is not measured.
            const qint64 ms = clock.elapsed();
            proc.waitForFinished(10000);
            return ms;
        }
    }
    proc.kill();
    proc.waitForFinished();
    return -1;
}

qint64 Median(const QString &AsProgram, const QStringList &AArgs, const QString &AsDir)
{
    std::vector<qint64> times;
    for (int i = 0; i < CRuns; ++i) {
        const qint64 ms = TimeToShown(AsProgram, AArgs, AsDir);
        if (ms < 0)
            return -1;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    // With 7 runs this is index 3 of the sorted times, with three values on either side.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QDir bin(QCoreApplication::applicationDirPath());
    QTemporaryDir work; // SoftCfg.ini of the runs lands here

    const qint64 minimal =
        Median(bin.filePath(QStringLiteral("bench_minimal_widget")), {}, work.path());
    const qint64 vanta = Median(bin.filePath(QStringLiteral("Vanta")),
                                {QStringLiteral("--quit-when-shown"), QStringLiteral("--bind"),
                                 QStringLiteral("127.0.0.1")},
                                work.path());
    // Zero is refused along with -1, because minimal is the divisor of the ratio.
    if (minimal <= 0 || vanta <= 0) {
        std::fprintf(stderr, "a run did not show its window\n");
        return 1;
    }
    std::printf("start-up to window shown (median of %d, offscreen):\n", CRuns);
    std::printf("  minimal Qt Widgets program  %5lld ms\n", static_cast<long long>(minimal));
    std::printf("  Vanta (delivered data.db)   %5lld ms\n", static_cast<long long>(vanta));
    std::printf("  ratio                       %5.2f\n", double(vanta) / double(minimal));
    return 0;
}
