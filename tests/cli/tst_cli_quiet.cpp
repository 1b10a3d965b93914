// vanta-cli stops listening once the answers have stopped: a search, the search before a command
// and a send end a short gap after the last answer instead of at --wait. They never end before
// what they look for answered, nor before a unicast search sent its last datagram, so a slow
// module is found as the whole wait found it. The real executable against simulated modules on
// loopback, on a port of the test's own.

#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QtTest>

namespace {

// Far beyond any run below: a run that listens the whole wait does not end in time.
const QString kLongWait = QStringLiteral("600000");
constexpr int kRunMs = 20000;

} // namespace

class TstCliQuiet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsLongBeforeTheWait_data();
    void endsLongBeforeTheWait();
    void slowAnswersStillCount_data();
    void slowAnswersStillCount();

private:
    bool startSim(ModsimProcess &sim, const QStringList &extra)
    {
        FPort = QString::number(FreeUdpPort());
        return sim.start(QStringList{"--count", "3", "--port", FPort, "--db", dataDb()} + extra);
    }
    QStringList net(const QStringList &args) const
    {
        return QStringList{"--port", FPort, "--bind", "127.0.0.1", "--db", dataDb()} + args;
    }

    QString FPort;
};

void TstCliQuiet::endsLongBeforeTheWait_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("lines");
    QTest::newRow("search") << QStringList{"search"} << 3;
    QTest::newRow("set by MAC") << QStringList{"set", "02A5C0000002", "LPORT=8000"} << 1;
    QTest::newRow("send to all") << QStringList{"send", "all", "AT+VER"} << 3;
    QTest::newRow("unicast search") << QStringList{"--range", "127.0.0.2-127.0.0.4", "search"} << 3;
}

// Every module answered: the run is over, however long --wait would allow.
void TstCliQuiet::endsLongBeforeTheWait()
{
    QFETCH(QStringList, args);
    QFETCH(int, lines);
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {}), qPrintable(sim.errors()));
    TChildProcess cli;
    const int code = cli.Run(cliProgram(), net(QStringList{"--wait", kLongWait} + args), kRunMs);
    const QString out = QString::fromUtf8(cli.Stdout());
    QVERIFY2(code == 0, qPrintable(out + QString::fromUtf8(cli.Stderr())));
    QCOMPARE(out.split('\n', Qt::SkipEmptyParts).size(), lines);
    QVERIFY(sim.stop());
}

void TstCliQuiet::slowAnswersStillCount_data()
{
    QTest::addColumn<QStringList>("sim");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expected"); // lines of stdout; empty: any
    // Nothing answered yet: no gap has begun.
    QTest::newRow("every module slow, search")
        << QStringList{"--delay", "600"} << QStringList{"search"} << 0
        << QStringList{"127.0.0.2\t02A5C0000001\tVanta-Sim-0001\tV1.0.0",
                       "127.0.0.3\t02A5C0000002\tVanta-Sim-0002\tV1.0.0",
                       "127.0.0.4\t02A5C0000003\tVanta-Sim-0003\tV1.0.0"};
    // The others' answers do not start the gap: the target's does.
    QTest::newRow("slow target among quick modules, set by MAC")
        << QStringList{"--module", "3:delay=600"}
        << QStringList{"set", "02A5C0000003", "LPORT=8000"} << 0
        << QStringList{"127.0.0.4\t02A5C0000003\tLPORT: OK"};
    QTest::newRow("slow reply to a send")
        << QStringList{"--module", "2:delay=600"} << QStringList{"send", "02A5C0000002", "AT+VER"}
        << 0 << QStringList{"127.0.0.3\t02A5C0000002\t+OK=V1.0.0\\r\\n\\r\\n"};
    // A second module reporting the MAC, a little after the first, is still heard: the MAC
    // names no single module.
    QTest::newRow("cloned MAC answering a little later")
        << QStringList{"--module", "3:mac=02A5C0000001,delay=60"}
        << QStringList{"read", "02A5C0000001"} << 2 << QStringList{};
    QTest::newRow("--gap 0 listens the whole wait")
        << QStringList{"--module", "3:delay=600"}
        << QStringList{"--wait", "1500", "--gap", "0", "search"} << 0
        << QStringList{"127.0.0.2\t02A5C0000001\tVanta-Sim-0001\tV1.0.0",
                       "127.0.0.3\t02A5C0000002\tVanta-Sim-0002\tV1.0.0",
                       "127.0.0.4\t02A5C0000003\tVanta-Sim-0003\tV1.0.0"};
    // Two datagrams half a second apart: the first module's answer is long quiet when the
    // second address is asked.
    QTest::newRow("unicast search, the gap follows the last datagram")
        << QStringList{}
        << QStringList{"--rate", "2", "--range", "127.0.0.2", "--range", "127.0.0.4", "search"} << 0
        << QStringList{"127.0.0.2\t02A5C0000001\tVanta-Sim-0001\tV1.0.0",
                       "127.0.0.4\t02A5C0000003\tVanta-Sim-0003\tV1.0.0"};
}

void TstCliQuiet::slowAnswersStillCount()
{
    QFETCH(QStringList, sim);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);
    ModsimProcess modsim;
    QVERIFY2(startSim(modsim, sim), qPrintable(modsim.errors()));
    const CliRun run = runCli(net(args));
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    if (!expected.isEmpty())
        QCOMPARE(run.lines(), expected);
    QVERIFY(modsim.stop());
}

QTEST_GUILESS_MAIN(TstCliQuiet)
#include "tst_cli_quiet.moc"
