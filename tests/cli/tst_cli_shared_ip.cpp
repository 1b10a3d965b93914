// Two modules (two MACs) that took one address, on one segment, in network namespaces made here:
//
//   pc: bridge 10.78.9.1 --- s1: a module at 10.78.9.5
//                        \-- s2: another module at 10.78.9.5 too
//                        \-- s3: a module at 10.78.9.6
//
// Which of the first two takes a datagram to 10.78.9.5 is up to ARP, so nothing may be sent
// there: a single target is refused, "all" and the jobs leave both not started and go on with
// the third. The simulators log every datagram they get; none of the first two may see the
// command. Needs root and iproute2.

#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/NetnsPair.h"
#include "tests/support/NetnsTopology.h"
#include "tests/support/SkipOrFail.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

constexpr int kRunMs = 60000;
const QString kShared = QStringLiteral("10.78.9.5");
const QString kMacA = QStringLiteral("02A5C0090001");
const QString kMacB = QStringLiteral("02A5C0090002");
const QString kMacC = QStringLiteral("02A5C0090003");

// status and detail per MAC, from a --json document of vanta-cli (a command's or a job's).
QHash<QString, QPair<QString, QString>> StatusByMac(const CliRun &ARun)
{
    QHash<QString, QPair<QString, QString>> byMac;
    const QJsonArray results =
        QJsonDocument::fromJson(ARun.out.toUtf8()).object().value("results").toArray();
    for (const QJsonValue r : results)
        byMac.insert(r["module"]["mac"].toString(),
                     {r["status"].toString(), r["detail"].toString()});
    return byMac;
}

} // namespace

class TstCliSharedIp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void searchFlagsBothAsLive();
    void singleTargetOnSharedAddressRefused_data();
    void singleTargetOnSharedAddressRefused();
    void allLeavesSharedAddressNotStarted_data();
    void allLeavesSharedAddressNotStarted();

private:
    CliRun Cli(const QStringList &AArgs);
    // Ends the simulators (each test starts its own) and returns what module AiK received.
    QString Seen(int AiK);

    std::unique_ptr<NetnsTopology> FNet;
    std::vector<std::unique_ptr<ModsimProcess>> FSims; // s1, s2, s3
    quint16 FPort = 0;
    QTemporaryDir FDir;
};

void TstCliSharedIp::initTestCase()
{
    if (const QString why = NetnsPair::Unavailable(); !why.isEmpty())
        VANTA_SKIP_OR_FAIL(qPrintable(why));
    FNet = std::make_unique<NetnsTopology>(QStringLiteral("s"));
    FPort = FreeUdpPort();
    QString e;
    for (const char *ns : {"pc", "s1", "s2", "s3"})
        QVERIFY2(FNet->Add(QString::fromLatin1(ns), &e), qPrintable(e));
    QVERIFY2(FNet->Ip("pc", {"link", "add", "vbr", "type", "bridge"}, &e), qPrintable(e));
    QVERIFY2(FNet->Ip("pc", {"addr", "add", "10.78.9.1/24", "dev", "vbr"}, &e), qPrintable(e));
    QVERIFY2(FNet->Ip("pc", {"link", "set", "vbr", "up"}, &e), qPrintable(e));
    for (int k = 0; k < 3; ++k) {
        const QString s = QStringLiteral("s%1").arg(k + 1);
        const QString address = k < 2 ? kShared : QStringLiteral("10.78.9.6");
        QVERIFY2(FNet->Link(s, "pc", QString(), s, address + "/24", &e), qPrintable(e));
        QVERIFY2(FNet->Ip("pc", {"link", "set", FNet->End(s, 'a'), "master", "vbr"}, &e),
                 qPrintable(e));
    }
}

void TstCliSharedIp::init()
{
    // The simulators log what they received; the log is whole once they ended.
    const QStringList addresses{kShared, kShared, QStringLiteral("10.78.9.6")};
    const QStringList macs{kMacA, kMacB, kMacC};
    FSims.clear();
    for (int k = 0; k < 3; ++k) {
        auto sim = std::make_unique<ModsimProcess>();
        QVERIFY2(sim->start({"--db", dataDb(), "--addr", addresses[k], "--mac", macs[k], "--port",
                             QString::number(FPort), "--verbose"},
                            FNet->Exec(QStringLiteral("s%1").arg(k + 1))),
                 qPrintable(sim->errors()));
        FSims.push_back(std::move(sim));
    }
}

void TstCliSharedIp::cleanup()
{
    for (auto &sim : FSims)
        sim->stop();
    FSims.clear();
}

void TstCliSharedIp::cleanupTestCase()
{
    FNet.reset();
}

CliRun TstCliSharedIp::Cli(const QStringList &AArgs)
{
    CliRun run;
    TChildProcess p;
    const QStringList exec = FNet->Exec("pc");
    run.exitCode = p.Run(exec.first(),
                         exec.mid(1) +
                             QStringList{cliProgram(), "--port", QString::number(FPort), "--db",
                                         dataDb(), "--wait", "1000", "--interval", "300"} +
                             AArgs,
                         kRunMs);
    run.out = QString::fromUtf8(p.Stdout());
    run.err = QString::fromUtf8(p.Stderr());
    return run;
}

QString TstCliSharedIp::Seen(int AiK)
{
    for (auto &sim : FSims)
        sim->stop();
    return FSims[size_t(AiK)]->errors();
}

void TstCliSharedIp::searchFlagsBothAsLive()
{
    const CliRun run = Cli({"--json", "search"});
    QCOMPARE(run.exitCode, 0);
    const QJsonArray results =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value("results").toArray();
    QCOMPARE(results.size(), 3);
    for (const QJsonValue r : results) {
        const QJsonObject m = r["module"].toObject();
        QCOMPARE(m["conflict"].toString(),
                 m["ip"].toString() == kShared ? QStringLiteral("ip") : QStringLiteral("none"));
        QCOMPARE(m["stale"].toBool(true), false);
    }
}

void TstCliSharedIp::singleTargetOnSharedAddressRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("command"); // what neither module on the shared address may get
    QTest::newRow("set by the MAC of one of them")
        << QStringList{"set", kMacA, "TCPTO=111"} << QStringLiteral("TCPTO");
    QTest::newRow("read by the MAC of the other")
        << QStringList{"read", kMacB} << QStringLiteral("AT+VER");
    QTest::newRow("set by the shared address")
        << QStringList{"set", kShared, "LPORT=1"} << QStringLiteral("LPORT");
    QTest::newRow("send by the shared address")
        << QStringList{"send", kShared, "AT+MID"} << QStringLiteral("AT+MID");
}

void TstCliSharedIp::singleTargetOnSharedAddressRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, command);
    // Which module answers first is up to chance: a few runs, each refused.
    for (int i = 0; i < 3; ++i) {
        const CliRun run = Cli(QStringList{"--json"} + args);
        QVERIFY2(run.exitCode == 2, qPrintable(run.out + run.err));
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).object()["status"].toString(),
                 QStringLiteral("refused"));
        QVERIFY2(run.err.contains(QStringLiteral("10.78.9.5")), qPrintable(run.err));
    }
    const QString seen = Seen(0) + Seen(1);
    QVERIFY2(seen.contains(QStringLiteral("VANTA-FIND")), qPrintable(seen));
    QVERIFY2(!seen.contains(command), qPrintable(seen));
}

void TstCliSharedIp::allLeavesSharedAddressNotStarted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("thirdStatus");
    QTest::newRow("set all") << QStringList{"set", "all", "TCPTO=222"} << QStringLiteral("ok");
    QTest::newRow("apply all") << QStringList{"apply", "all", "@file", "--verify"}
                               << QStringLiteral("verified");
    QTest::newRow("backup all") << QStringList{"backup", "all", "@dir"} << QStringLiteral("ok");
}

void TstCliSharedIp::allLeavesSharedAddressNotStarted()
{
    QFETCH(QStringList, args);
    QFETCH(QString, thirdStatus);
    const QString file = FDir.filePath(QStringLiteral("site.txt"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("AT+TCPTO=333\r\n");
    f.close();
    args.replaceInStrings(QStringLiteral("@file"), file);
    args.replaceInStrings(QStringLiteral("@dir"), FDir.filePath(QStringLiteral("backups")));

    const CliRun run = Cli(QStringList{"--json"} + args);
    QVERIFY2(run.exitCode == 1, qPrintable(run.out + run.err));
    const auto byMac = StatusByMac(run);
    for (const QString &mac : {kMacA, kMacB}) {
        QCOMPARE(byMac.value(mac).first, QStringLiteral("not-started"));
        QVERIFY2(byMac.value(mac).second.contains(QStringLiteral("IP conflict")),
                 qPrintable(byMac.value(mac).second));
    }
    QCOMPARE(byMac.value(kMacC).first, thirdStatus);
    // Nothing reached the shared address: not the search's follow-up, not a read, not a save.
    const QString seen = Seen(0) + Seen(1);
    QVERIFY2(seen.contains(QStringLiteral("VANTA-FIND")), qPrintable(seen));
    QVERIFY2(!seen.contains(QStringLiteral("AT+")), qPrintable(seen));
    QVERIFY2(Seen(2).contains(QStringLiteral("AT+")), qPrintable(Seen(2)));
}

QTEST_GUILESS_MAIN(TstCliSharedIp)
#include "tst_cli_shared_ip.moc"
