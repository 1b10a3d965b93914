// How a vanta-cli run ends when it does not simply finish: a signal in the middle, a slow module,
// another run holding the search port. The real executable against simulated modules on
// loopback, on a port of the test's own.

#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/SkipOrFail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>
#include <QtTest>
#include <csignal>
#include <unistd.h>

class TstCliRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalMidRun_data();
    void signalMidRun();
    void slowModuleIsNotCutOff();
    void searchPortHeld_data();
    void searchPortHeld();

private:
    QStringList net(const QStringList &args) const
    {
        return QStringList{"--port", FPort, "--bind", "127.0.0.1", "--db", dataDb()} + args;
    }
    bool startSim(ModsimProcess &sim, const QStringList &extra)
    {
        FPort = QString::number(FreeUdpPort());
        return sim.start(QStringList{"--count", "3", "--port", FPort, "--db", dataDb()} + extra);
    }

    QString FPort;
};

void TstCliRuns::signalMidRun_data()
{
    QTest::addColumn<QStringList>("args");
    // "+OK" replies of the answering modules before the signal: for a save, the checks of the
    // module's MAC before and after it count too.
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("results");
    // Module 2 stays silent: its resends hold the run far beyond the signal.
    QTest::newRow("set all") << QStringList{"--interval", "500", "--resend",   "10",
                                            "set",        "all", "LPORT=8000", "UARTFL=512"}
                             << 10 << 6;
    QTest::newRow("send all") << QStringList{"--wait", "20000", "send", "all", "AT+VER"} << 2 << 3;
}

// Every module that answered is reported as it answered, the silent one as interrupted, in one
// JSON document; the exit status tells the signal.
void TstCliRuns::signalMidRun()
{
    QFETCH(QStringList, args);
    QFETCH(int, answers);
    QFETCH(int, results);
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "2:silent"}), qPrintable(sim.errors()));
    TChildProcess cli;
    QVERIFY(
        cli.Launch(cliProgram(), net(QStringList{"--wait", "300", "--verbose", "--json"} + args)));
    QTRY_VERIFY_WITH_TIMEOUT(cli.Stderr().count("] +OK") >= answers, 45000);
    QCOMPARE(::kill(pid_t(cli.Pid()), SIGINT), 0);
    QVERIFY(cli.WaitForExit(10000));
    QCOMPARE(cli.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.Process().exitCode(), 128 + SIGINT);
    const QJsonObject doc = QJsonDocument::fromJson(cli.Stdout()).object();
    QCOMPARE(doc["status"].toString(), QStringLiteral("interrupted"));
    QCOMPARE(doc["results"].toArray().size(), results);
    for (const QJsonValue &r : doc["results"].toArray())
        QCOMPARE(r["status"].toString(), r["module"]["mac"].toString() == "02A5C0000002"
                                             ? QStringLiteral("interrupted")
                                             : QStringLiteral("ok"));
    QVERIFY(sim.stop());
}

// A module answers each command after 1650 ms, within its eight resends 200 ms apart, and the
// answers to the resends follow: every command takes over 3 s, more than the worst case of a
// quiet queue. It keeps answering, so no command of it may be cut off.
void TstCliRuns::slowModuleIsNotCutOff()
{
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--delay", "1650"}), qPrintable(sim.errors()));
    const QStringList sets{"TCPTO=300", "TCPDIS=on", "REGEN=OFF", "UARTTE=NORMAL", "UARTFL=512"};
    const CliRun run = runCli(net(
        QStringList{"--wait", "3000", "--interval", "200", "--resend", "8", "set", "127.0.0.2"} +
        sets));
    QStringList expected;
    for (const QString &s : sets)
        expected << "127.0.0.2\t02A5C0000001\t" + s.section('=', 0, 0) + ": OK";
    QCOMPARE(run.lines(), expected);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY(sim.stop());
}

void TstCliRuns::searchPortHeld_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("another run") << "vanta-cli"
                                 << "another run holds the port: vanta-cli (pid %1)";
    QTest::newRow("another program") << "test"
                                     << "held by another program: %2 (pid %1)";
    // A second run of another user cannot look into the first one's descriptors.
    QTest::newRow("a process /proc keeps closed")
        << "test, run as nobody"
        << "held by another process (perhaps another run of vanta-cli";
}

// A second run on the port of a first one is told who holds it, never to doubt its addresses.
void TstCliRuns::searchPortHeld()
{
    QFETCH(QString, holder);
    QFETCH(QString, expected);
    FPort = QString::number(FreeUdpPort());
    const quint16 port = FPort.toUShort();
    QUdpSocket ours;
    TChildProcess first;
    qint64 pid = QCoreApplication::applicationPid();
    if (holder == QLatin1String("vanta-cli")) {
        QVERIFY(first.Launch(cliProgram(), net({"--wait", "30000", "search"})));
        pid = first.Pid();
        QTRY_VERIFY_WITH_TIMEOUT(
            !QUdpSocket().bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress), 10000);
    } else {
        QVERIFY(ours.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress));
    }
    QStringList prefix;
    if (holder.endsWith(QLatin1String("nobody"))) {
        if (::geteuid() != 0 || !HasProgram(QStringLiteral("setpriv")))
            VANTA_SKIP_OR_FAIL("running as another user needs root and setpriv");
        prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", cliProgram()};
    }
    TChildProcess second;
    const QStringList args = net({"--wait", "300", "search"});
    const int code = prefix.isEmpty() ? second.Run(cliProgram(), args, 20000)
                                      : second.Run(QStringLiteral("setpriv"), prefix + args, 20000);
    QCOMPARE(code, 1);
    const QString err = QString::fromUtf8(second.Stderr());
    // %1 the holder's pid, %2 this test's executable.
    expected.replace(QLatin1String("%1"), QString::number(pid))
        .replace(QLatin1String("%2"), QCoreApplication::applicationFilePath());
    QVERIFY2(err.contains(expected), qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("--bind address")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TstCliRuns)
#include "tst_cli_runs.moc"
