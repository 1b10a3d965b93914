// vanta-cli reaching modules behind a router, in network namespaces made here:
//
//   pc 10.77.0.1 --- 10.77.0.2 router 10.77.1.1 --- m1: modules 10.77.1.10, .11
//   |                                  10.77.2.1 --- m2: modules 10.77.2.10, .11
//   |                                  10.77.3.1 --- m3: modules 10.77.3.10, .11
//   bridge 10.77.9.1 --- c1: a module at 10.77.9.5
//                    \-- c2: another module (another MAC) at 10.77.9.5 too
//
// The broadcast stays on the PC's own segment; the unicast search finds what is behind the
// router; commands cross it; two modules on one address are flagged. Needs root and iproute2.

#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/NetnsPair.h"
#include "tests/support/NetnsTopology.h"
#include "tests/support/SkipOrFail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Builds a routed network of namespaces once, then runs the real vanta-cli from its pc end and
// checks the exit code, the JSON on stdout and the messages on stderr. initTestCase has to succeed
// first: it fills FNet, FSims and FPort, which the tests share. A test calls Cli, which makes one
// run inside pc and hands back its output; the search tests take the module objects out of that
// with Modules. The simulators live until cleanupTestCase, so what one test saves in a module is
// still there for the next.
constexpr int kRunMs = 60000;

// Twelve characters: a fixed prefix, the subnet in two and the module in four decimal digits,
// padded with zeros. Mac(2, 2) gives 02A5C0020002, so a MAC in a result tells which simulated
// module it came from.
QString Mac(int ASubnet, int AModule)
{
    return QStringLiteral("02A5C0%1%2")
        .arg(ASubnet, 2, 10, QLatin1Char('0'))
        .arg(AModule, 4, 10, QLatin1Char('0'));
}

QJsonArray Modules(const CliRun &ARun)
{
    QJsonArray modules;
    // Output that is not JSON ends up as an empty array, so callers compare the size before they
    // index into the result.
    for (const QJsonValue result : QJsonDocument::fromJson(ARun.out.toUtf8())
                                       .object()
                                       .value(QStringLiteral("results"))
                                       .toArray())
        modules.append(result.toObject().value(QStringLiteral("module")));
    return modules;
}

} // namespace

class TstCliReach : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void broadcastStaysOnItsSegmentAndFlagsSharedAddress();
    void sweepFindsEveryModuleBehindTheRouterOnce();
    void readAndSaveAcrossTheRouter();
    void ethernetUpgradeAcrossTheRouterIsRefusedBeforeStarting();

private:
    // vanta-cli inside the PC's namespace, on the test's port.
    CliRun Cli(const QStringList &AArgs);

    std::unique_ptr<NetnsTopology> FNet;
    // Declared after FNet and so destroyed before it: the simulators run inside the namespaces
    // that FNet holds.
    std::vector<std::unique_ptr<ModsimProcess>> FSims;
    quint16 FPort = 0;
    QTemporaryDir FDir;
};

void TstCliReach::initTestCase()
{
    if (const QString why = NetnsPair::Unavailable(); !why.isEmpty())
        VANTA_SKIP_OR_FAIL(qPrintable(why));
    if (!HasProgram(QStringLiteral("sysctl")))
        VANTA_SKIP_OR_FAIL("the router namespace needs sysctl (procps)");
    FNet = std::make_unique<NetnsTopology>(QStringLiteral("r"));
    // Picked outside the new namespaces, but each of those has its own port space and starts
    // without sockets, so one number serves the simulators and the runs alike.
    FPort = FreeUdpPort();
    QString e;
    for (const char *ns : {"pc", "rt", "m1", "m2", "m3", "c1", "c2"})
        QVERIFY2(FNet->Add(QString::fromLatin1(ns), &e), qPrintable(e));
    QVERIFY2(FNet->Link("up", "pc", "10.77.0.1/24", "rt", "10.77.0.2/24", &e), qPrintable(e));
    QVERIFY2(FNet->Ip("pc", {"route", "add", "default", "via", "10.77.0.2"}, &e), qPrintable(e));
    // Linux drops packets meant for other hosts unless forwarding is on, so without this rt would
    // be a dead end.
    QVERIFY2(FNet->Sysctl("rt", "net.ipv4.ip_forward=1", &e), qPrintable(e));
    for (int k = 1; k <= 3; ++k) {
        const QString m = QStringLiteral("m%1").arg(k);
        const QString net = QStringLiteral("10.77.%1.").arg(k);
        QVERIFY2(FNet->Link(QStringLiteral("s%1").arg(k), "rt", net + "1/24", m, net + "10/24", &e),
                 qPrintable(e));
        // Link sets one address per end. The second module's address goes on the same interface,
        // the 'b' end, which is the one inside m.
        QVERIFY2(FNet->Ip(m,
                          {"addr", "add", net + "11/24", "dev",
                           FNet->End(QStringLiteral("s%1").arg(k), 'b')},
                          &e),
                 qPrintable(e));
        QVERIFY2(FNet->Ip(m, {"route", "add", "default", "via", net + "1"}, &e), qPrintable(e));
        auto sim = std::make_unique<ModsimProcess>();
        QVERIFY2(sim->start({"--db", dataDb(), "--base", net + "10", "--count", "2", "--port",
                             QString::number(FPort), "--module", "1:mac=" + Mac(k, 1), "--module",
                             "2:mac=" + Mac(k, 2)},
                            FNet->Exec(m)),
                 qPrintable(sim->errors()));
        FSims.push_back(std::move(sim));
    }
    // The PC's own segment: a bridge with two hosts that both took 10.77.9.5.
    QVERIFY2(FNet->Ip("pc", {"link", "add", "vbr", "type", "bridge"}, &e), qPrintable(e));
    QVERIFY2(FNet->Ip("pc", {"addr", "add", "10.77.9.1/24", "dev", "vbr"}, &e), qPrintable(e));
    QVERIFY2(FNet->Ip("pc", {"link", "set", "vbr", "up"}, &e), qPrintable(e));
    for (int k = 1; k <= 2; ++k) {
        const QString c = QStringLiteral("c%1").arg(k);
        QVERIFY2(FNet->Link(c, "pc", QString(), c, "10.77.9.5/24", &e), qPrintable(e));
        QVERIFY2(FNet->Ip("pc", {"link", "set", FNet->End(c, 'a'), "master", "vbr"}, &e),
                 qPrintable(e));
        auto sim = std::make_unique<ModsimProcess>();
        QVERIFY2(sim->start({"--db", dataDb(), "--addr", "10.77.9.5", "--mac", Mac(9, k), "--port",
                             QString::number(FPort)},
                            FNet->Exec(c)),
                 qPrintable(sim->errors()));
        FSims.push_back(std::move(sim));
    }
}

void TstCliReach::cleanupTestCase()
{
    // Processes first, namespaces after, since the simulators run inside them. This also holds
    // after a setup that stopped early: the list may be empty and reset() accepts a null pointer.
    for (auto &sim : FSims)
        sim->stop();
    FSims.clear();
    FNet.reset();
}

CliRun TstCliReach::Cli(const QStringList &AArgs)
{
    CliRun run;
    TChildProcess p;
    const QStringList exec = FNet->Exec("pc");
    // Exec gives a command prefix: its first word is the program to start, the rest goes in front
    // of vanta-cli's path. AArgs comes last, so a test can add options as well as the command and
    // its arguments.
    run.exitCode = p.Run(exec.first(),
                         exec.mid(1) +
                             QStringList{cliProgram(), "--port", QString::number(FPort), "--db",
                                         dataDb(), "--wait", "1000"} +
                             AArgs,
                         kRunMs);
    run.out = QString::fromUtf8(p.Stdout());
    run.err = QString::fromUtf8(p.Stderr());
    return run;
}

void TstCliReach::broadcastStaysOnItsSegmentAndFlagsSharedAddress()
{
    // No --range and no --hosts, so this is the broadcast search alone.
    const CliRun run = Cli({"--json", "search"});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray modules = Modules(run);
    // Only the PC's own segment answers: the two hosts that share 10.77.9.5, both flagged.
    QCOMPARE(modules.size(), 2);
    QSet<QString> macs;
    for (const QJsonValue m : modules) {
        QCOMPARE(m["ip"].toString(), QStringLiteral("10.77.9.5"));
        QCOMPARE(m["conflict"].toString(), QStringLiteral("ip"));
        QCOMPARE(m["subnet"].toString(), QStringLiteral("10.77.9.0/24"));
        macs.insert(m["mac"].toString());
    }
    // Both entries carry the same IP address, so only the MACs prove that two different modules
    // answered and not one of them twice.
    QCOMPARE(macs, (QSet<QString>{Mac(9, 1), Mac(9, 2)}));
    QVERIFY2(run.err.contains(QStringLiteral("different MACs report the same IP address")),
             qPrintable(run.err));
}

void TstCliReach::sweepFindsEveryModuleBehindTheRouterOnce()
{
    const QString hosts = FDir.filePath(QStringLiteral("hosts.txt"));
    QFile file(hosts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# the third hall\n10.77.3.0/24, Hall 3, Plant B\n");
    file.close();

    const CliRun run = Cli({"--json", "--range", "10.77.1.0/24", "--range", "10.77.2.8-10.77.2.20",
                            "--hosts", hosts, "--rate", "2000", "search"});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray modules = Modules(run);
    QSet<QString> macs;
    QSet<QString> ips;
    for (const QJsonValue m : modules) {
        macs.insert(m["mac"].toString());
        ips.insert(m["ip"].toString());
        QCOMPARE(m["conflict"].toString(), QStringLiteral("none"));
        QVERIFY(
            m["paths"].toArray().first().toString().startsWith(QStringLiteral("10.77.0.1 -> ")));
    }
    // All six, none twice, none of the PC's own segment (not in the ranges).
    QCOMPARE(modules.size(), 6);
    QCOMPARE(ips, (QSet<QString>{"10.77.1.10", "10.77.1.11", "10.77.2.10", "10.77.2.11",
                                 "10.77.3.10", "10.77.3.11"}));
    QCOMPARE(macs.size(), 6);
    // Two modules per range, in the order of the ranges, hence the indexes 0, 2 and 4. The subnet
    // field repeats the range as it was given, so the second one is not turned into a /24.
    QCOMPARE(modules[0]["subnet"].toString(), QStringLiteral("10.77.1.0/24"));
    QCOMPARE(modules[2]["subnet"].toString(), QStringLiteral("10.77.2.8-10.77.2.20"));
    QCOMPARE(modules[4]["subnet"].toString(), QStringLiteral("10.77.3.0/24"));
    // Progress on stderr, ending with every address.
    QVERIFY2(run.err.contains(QStringLiteral("search: 521/521 addresses (100%), 6 modules")),
             qPrintable(run.err));

    // The broadcast address of the PC's own network is left out: every module there would
    // answer it, also those outside the range.
    const CliRun edge = Cli({"--verbose", "--json", "--range", "10.77.9.250-10.77.10.3", "search"});
    QCOMPARE(Modules(edge).size(), 0);
    QVERIFY2(edge.err.contains(QStringLiteral("9 of 10 addresses sent, 0 answered (0 new)")),
             qPrintable(edge.err));

    // A mistyped line in the hosts file searches nothing.
    QVERIFY(file.open(QIODevice::Append));
    file.write("10.77.4.0/33\n");
    file.close();
    const CliRun bad = Cli({"--hosts", hosts, "search"});
    QCOMPARE(bad.exitCode, 1);
    QVERIFY2(bad.err.contains(QStringLiteral("line 3")), qPrintable(bad.err));
}

void TstCliReach::readAndSaveAcrossTheRouter()
{
    // The short form gives just the last number of the end address. The commands need a range as
    // well, because a broadcast would not find a module behind the router.
    const QStringList where{"--range", "10.77.2.10-11"};
    const CliRun set = Cli(where + QStringList{"set", "10.77.2.11", "LPORT=8123"});
    QVERIFY2(set.exitCode == 0, qPrintable(set.out + set.err));
    QVERIFY2(set.out.contains(QStringLiteral("LPORT: OK")), qPrintable(set.out));
    // A run of its own, so the value has to come from the module and not from anything the first
    // run remembered.
    const CliRun read = Cli(where + QStringList{"read", "10.77.2.11"});
    QVERIFY2(read.exitCode == 0, qPrintable(read.out + read.err));
    QVERIFY2(read.lines().contains(QStringLiteral("LPORT=8123")), qPrintable(read.out));
    // One simulator plays both .10 and .11; the MAC shows that the second module answered.
    QVERIFY2(read.lines().contains(QStringLiteral("MAC=") + Mac(2, 2)), qPrintable(read.out));
}

void TstCliReach::ethernetUpgradeAcrossTheRouterIsRefusedBeforeStarting()
{
    const QString image = FDir.filePath(QStringLiteral("fw.bin"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Filler is enough, as the refusal is expected before any of the image is used.
    file.write(QByteArray(4096, 'x'));
    file.close();
    const CliRun run = Cli({"--json", "--range", "10.77.1.10", "eth-upgrade", "10.77.1.10", image});
    QCOMPARE(run.exitCode, 1);
    const QJsonObject result =
        QJsonDocument::fromJson(run.out.toUtf8()).object()["results"].toArray().first().toObject();
    QCOMPARE(result["status"].toString(), QStringLiteral("not-started"));
    // The reason has to appear twice: in the JSON result for programs and, in other words, on
    // stderr for people.
    QVERIFY2(result["detail"].toString().contains(QStringLiteral("own segment")),
             qPrintable(result["detail"].toString()));
    QVERIFY2(run.err.contains(QStringLiteral("another network")), qPrintable(run.err));
}

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TstCliReach)
#include "tst_cli_reach.moc"
