// vanta-cli as a technician runs it: search, read, set and send against simulated modules on
// loopback (on a port of the test's own, never the default 48899), and over a serial line.

#include "CliProcess.h"
#include "model/uOrder.h"
#include "store/uDmDatabase.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/SocatPty.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kUart = QStringLiteral("UART=9600,8,1,NONE,NFC");

// Answers of the simulator that are facts of module 1 rather than database defaults.
const QMap<QString, QString> kModule1Facts = {
    {QStringLiteral("MID"), QStringLiteral("Vanta-Sim-0001")},
    {QStringLiteral("VER"), QStringLiteral("V1.0.0")},
    {QStringLiteral("MAC"), QStringLiteral("02A5C0000001")},
    {QStringLiteral("E"), QStringLiteral("off")},
    {QStringLiteral("WANN"), QStringLiteral("DHCP,127.0.0.2,255.255.255.0,192.168.1.1")},
};

} // namespace

class TstCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data();
    void search();
    void readShowsEveryParameter();
    void setAllThenReadBack();
    void failures_data();
    void failures();
    void sendPrintsTheReply();
    void serialLine();

private:
    // Starts three modules on a fresh port; the tool's arguments to reach them go to FNet.
    bool startSim(ModsimProcess &sim, const QStringList &extra = {});
    QStringList net(const QStringList &args) const { return FNet + args; }

    QStringList FNet;
};

bool TstCli::startSim(ModsimProcess &sim, const QStringList &extra)
{
    const QString port = QString::number(FreeUdpPort());
    FNet = {QStringLiteral("--port"), port, QStringLiteral("--bind"), QStringLiteral("127.0.0.1")};
    return sim.start(QStringList{QStringLiteral("--count"), QStringLiteral("3"),
                                 QStringLiteral("--port"), port, QStringLiteral("--db"), dataDb()} +
                     extra);
}

void TstCli::search_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("text") << false;
    QTest::newRow("json") << true;
}

void TstCli::search()
{
    QFETCH(bool, json);
    ModsimProcess sim;
    QVERIFY2(startSim(sim), qPrintable(sim.errors()));
    const CliRun run =
        runCli(net({json ? QStringLiteral("--json") : QString(), QStringLiteral("search")})
                   .filter(QRegularExpression(".")));
    QCOMPARE(run.exitCode, 0);
    QStringList rows;
    if (json) {
        const QJsonArray modules =
            QJsonDocument::fromJson(run.out.toUtf8()).object().value("modules").toArray();
        for (const QJsonValue &m : modules) {
            const QJsonObject o = m.toObject();
            rows << QStringList{o["ip"].toString(), o["mac"].toString(), o["name"].toString(),
                                o["version"].toString()}
                        .join('\t');
        }
    } else {
        rows = run.lines();
    }
    QCOMPARE(rows, (QStringList{"127.0.0.2\t02A5C0000001\tVanta-Sim-0001\tV1.0.0",
                                "127.0.0.3\t02A5C0000002\tVanta-Sim-0002\tV1.0.0",
                                "127.0.0.4\t02A5C0000003\tVanta-Sim-0003\tV1.0.0"}));
}

void TstCli::readShowsEveryParameter()
{
    ModsimProcess sim;
    QVERIFY2(startSim(sim), qPrintable(sim.errors()));

    // Every command of the database, with the default values the simulator starts from.
    TOrders orders;
    TDmDatabase db(dataDb(), QString());
    db.SetDatabase(dataDb());
    db.DefQueryOrders(orders);
    QVERIFY(orders.Count() > 10);
    QStringList expected;
    for (int i = 0; i < orders.Count(); ++i) {
        const TQueryOrder *q = orders.GetItem(i)->AsQuery();
        expected << q->sCmdWord() + '=' +
                        kModule1Facts.value(q->sCmdWord(), q->Params().sParamsDef());
    }

    const CliRun byIp = runCli(net({"read", "127.0.0.2"}));
    QCOMPARE(byIp.exitCode, 0);
    QCOMPARE(byIp.lines(), expected);

    const CliRun byMac = runCli(net({"--json", "read", "02:a5:c0:00:00:01"}));
    QCOMPARE(byMac.exitCode, 0);
    const QJsonObject doc = QJsonDocument::fromJson(byMac.out.toUtf8()).object();
    QCOMPARE(doc["module"].toObject()["ip"].toString(), QStringLiteral("127.0.0.2"));
    const QJsonArray commands = doc["commands"].toArray();
    QCOMPARE(commands.size(), orders.Count());
    for (const QJsonValue &c : commands)
        QCOMPARE(c.toObject()["status"].toString(), QStringLiteral("ok"));
    const QJsonObject uart =
        commands.at(expected.indexOf(QRegularExpression("UART=.*"))).toObject();
    QCOMPARE(uart["params"].toArray().size(), 5);
    QCOMPARE(uart["params"].toArray().at(0).toObject()["value"].toString(),
             QStringLiteral("115200"));
}

void TstCli::setAllThenReadBack()
{
    ModsimProcess sim;
    QVERIFY2(startSim(sim), qPrintable(sim.errors()));
    const CliRun set = runCli(net({"set", "all", kUart, "UARTFL=512"}));
    QCOMPARE(set.exitCode, 0);
    QStringList expected;
    for (const char *m :
         {"127.0.0.2\t02A5C0000001", "127.0.0.3\t02A5C0000002", "127.0.0.4\t02A5C0000003"})
        expected << QString::fromLatin1(m) + "\tUART: OK"
                 << QString::fromLatin1(m) + "\tUARTFL: OK";
    QCOMPARE(set.lines(), expected);

    for (const char *ip : {"127.0.0.2", "127.0.0.4"}) {
        const CliRun read = runCli(net({"read", ip}));
        QCOMPARE(read.exitCode, 0);
        QVERIFY2(read.lines().contains(kUart), qPrintable(read.out));
        QVERIFY(read.lines().contains("UARTFL=512"));
    }
}

void TstCli::failures_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outLines"); // must all be on stdout
    QTest::addColumn<QString>("errText");      // must be on stderr

    QTest::newRow("module refuses the command")
        << QStringList{"--module", "2:error=UART"} << QStringList{"set", "all", kUart} << 1
        << QStringList{"127.0.0.2\t02A5C0000001\tUART: OK",
                       "127.0.0.3\t02A5C0000002\tUART: FAILED (+ERR=-1)",
                       "127.0.0.4\t02A5C0000003\tUART: OK"}
        << QString();
    // The refused command does not stop the commands behind it.
    QTest::newRow("read goes on after a refused command")
        << QStringList{"--module", "1:error=MAC"} << QStringList{"read", "127.0.0.2"} << 1
        << QStringList{"MAC: FAILED (+ERR=-1)", "UARTFL=1024"} << QString();
    QTest::newRow("silent module times out")
        << QStringList{"--module", "1:silent"}
        << QStringList{"--interval", "100", "--resend", "1", "set", "127.0.0.2", kUart, "LPORT=1"}
        << 1
        << QStringList{"127.0.0.2\t02A5C0000001\tUART: TIMED OUT",
                       "127.0.0.2\t02A5C0000001\tLPORT: SKIPPED"}
        << QString();
    QTest::newRow("unknown target") << QStringList{} << QStringList{"read", "127.0.0.99"} << 1
                                    << QStringList{} << "no module 127.0.0.99";
    QTest::newRow("unknown MAC") << QStringList{} << QStringList{"set", "02A5C0FFFFFF", kUart} << 1
                                 << QStringList{} << "no module 02A5C0FFFFFF";
    QTest::newRow("missing database")
        << QStringList{} << QStringList{"--db", "/nonexistent/data.db", "read", "127.0.0.2"} << 1
        << QStringList{} << "/nonexistent/data.db not found";
    QTest::newRow("no command") << QStringList{} << QStringList{} << 2 << QStringList{}
                                << "no command given";
    QTest::newRow("target is no address") << QStringList{} << QStringList{"read", "module1"} << 2
                                          << QStringList{} << "\"module1\" is neither";
    QTest::newRow("set without values") << QStringList{} << QStringList{"set", "all"} << 2
                                        << QStringList{} << "at least one CMD=VALUES";
    QTest::newRow("line end inside values")
        << QStringList{} << QStringList{"set", "all", "UART=1\r\nAT+Z"} << 2 << QStringList{}
        << "control characters";
    QTest::newRow("bad escape") << QStringList{} << QStringList{"send", "all", "AT+VER\\q"} << 2
                                << QStringList{} << "unknown escape";
    QTest::newRow("serial option without --serial")
        << QStringList{} << QStringList{"--baud", "9600", "search"} << 2 << QStringList{}
        << "--baud needs --serial";
    QTest::newRow("port out of range") << QStringList{} << QStringList{"--port", "70000", "search"}
                                       << 2 << QStringList{} << "--port must be";
}

void TstCli::failures()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outLines);
    QFETCH(QString, errText);
    ModsimProcess sim;
    QVERIFY2(startSim(sim, simArgs), qPrintable(sim.errors()));
    // Options of the row come after the reaching options, so "--port 70000" is the last word.
    const CliRun run = runCli(net(args));
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    for (const QString &line : outLines)
        QVERIFY2(run.lines().contains(line), qPrintable(line + " not in:\n" + run.out));
    QVERIFY2(run.err.contains(errText), qPrintable(run.err));
}

void TstCli::sendPrintsTheReply()
{
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "3:silent"}), qPrintable(sim.errors()));
    // AT text without a line end gets CR LF; replies are shown escaped on one line.
    const CliRun one = runCli(net({"send", "127.0.0.3", "AT+VER"}));
    QCOMPARE(one.exitCode, 0);
    QCOMPARE(one.lines(), QStringList{"127.0.0.3\t02A5C0000002\t+OK=V1.0.0\\r\\n\\r\\n"});

    // Two commands in one datagram, written with escapes; a silent module makes the run fail.
    const CliRun all = runCli(net({"--json", "send", "all", "AT+MAC\\r\\nAT+E\\r\\n"}));
    QCOMPARE(all.exitCode, 1);
    const QJsonObject doc = QJsonDocument::fromJson(all.out.toUtf8()).object();
    QCOMPARE(doc["sent"].toString(), QStringLiteral("AT+MAC\r\nAT+E\r\n"));
    QCOMPARE(doc["replies"].toArray().size(), 2);
    QCOMPARE(doc["replies"].toArray().at(0).toObject()["text"].toString(),
             QStringLiteral("+OK=02A5C0000001\r\n\r\n+OK=off\r\n\r\n"));
    QCOMPARE(doc["silent"].toArray().at(0).toObject()["ip"].toString(),
             QStringLiteral("127.0.0.4"));
    QVERIFY(all.err.contains("no reply from 127.0.0.4"));
}

void TstCli::serialLine()
{
    if (!SocatPty::available())
        VANTA_SKIP_OR_FAIL("socat is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SocatPty socat;
    QVERIFY2(socat.start(), qPrintable(socat.errors()));
    const QString moduleEnd = socat.endA();
    const QString hostEnd = socat.endB();
    {
        ModsimProcess sim;
        QVERIFY2(sim.start({"--serial", moduleEnd, "--db", dataDb()}), qPrintable(sim.errors()));
        const QStringList line{"--serial", hostEnd, "--baud", "115200", "--interval", "300"};

        // Outside configuration mode the module ignores AT commands.
        const CliRun closed = runCli(line + QStringList{"--resend", "0", "set", kUart});
        QCOMPARE(closed.exitCode, 1);
        QCOMPARE(closed.lines(), QStringList{hostEnd + "\t-\tUART: TIMED OUT"});

        const CliRun set =
            runCli(line + QStringList{"--enter-config", "--exit-config", "set", "-", kUart});
        QVERIFY2(set.exitCode == 0, qPrintable(set.out + set.err));
        QCOMPARE(set.lines(), QStringList{hostEnd + "\t-\tUART: OK"});

        const CliRun read = runCli(line + QStringList{"--enter-config", "read"});
        QVERIFY2(read.exitCode == 0, qPrintable(read.out + read.err));
        QVERIFY(read.lines().contains(kUart));
        QVERIFY(read.lines().contains("MAC=02A5C0000001"));
    }
    const CliRun missing = runCli({"--serial", dir.filePath("nothing"), "read"});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains("does not exist"));
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
