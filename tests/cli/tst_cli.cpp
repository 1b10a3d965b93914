// vanta-cli as a technician runs it: search, read, set and send against simulated modules on
// loopback (on a port of the test's own, never the default 48899), and over a serial line.

#include "CliProcess.h"
#include "model/uOrder.h"
#include "store/uDmDatabase.h"
#include "tests/support/ChildProcess.h"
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

// The simulator starts with 115200 as the first value, so finding this line in a later read shows
// that the set really arrived.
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

// The network tests each start their own simulator through startSim, which must run before net()
// because it fills FNet. A data-driven test does so again for every row, so no module state passes
// from one row to the next. The serial tests use neither and give the tool their own arguments.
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
    void sendBytesAsTyped();
    void repeatedMac();
    void commandWordAsTyped();
    void jsonContract_data();
    void jsonContract();
    void stdoutWriteErrors_data();
    void stdoutWriteErrors();
    void serialLine();
    void serialPortVanishes();

private:
    // Starts three modules on a fresh port; the tool's arguments to reach them go to FNet.
    bool startSim(ModsimProcess &sim, const QStringList &extra = {});
    // The reaching options go first, so an option repeated in args comes later on the command
    // line.
    QStringList net(const QStringList &args) const { return FNet + args; }

    // Empty until startSim has run, and replaced by each start.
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
    // In the text run the first argument is an empty string. The filter keeps only strings with at
    // least one character, so the tool never sees an empty argument.
    const CliRun run =
        runCli(net({json ? QStringLiteral("--json") : QString(), QStringLiteral("search")})
                   .filter(QRegularExpression(".")));
    QCOMPARE(run.exitCode, 0);
    QStringList rows;
    if (json) {
        const QJsonArray results =
            QJsonDocument::fromJson(run.out.toUtf8()).object().value("results").toArray();
        // The JSON fields are joined with tabs into the form of the text output, so one expected
        // list serves both runs.
        for (const QJsonValue &m : results) {
            const QJsonObject o = m.toObject()["module"].toObject();
            rows << QStringList{o["ip"].toString(), o["mac"].toString(), o["name"].toString(),
                                o["version"].toString()}
                        .join('\t');
        }
    } else {
        rows = run.lines();
    }
    // Whole lists are compared, so the order by address is checked too, as is the absence of
    // further rows.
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
    // This is the same database file the simulator was started with, so its defaults are also the
    // modules' starting values.
    TDmDatabase db(dataDb(), QString());
    db.SetDatabase(dataDb());
    db.DefQueryOrders(orders);
    // Guards the comparisons below: with an empty database both lists could be empty and the test
    // would pass without checking anything.
    QVERIFY(orders.Count() > 10);
    QStringList expected;
    // A fact of module 1 takes the place of the database default, so MID gives
    // "MID=Vanta-Sim-0001", while a command not in that map keeps its default.
    for (int i = 0; i < orders.Count(); ++i) {
        const TQueryOrder *q = orders.GetItem(i)->AsQuery();
        expected << q->sCmdWord() + '=' +
                        kModule1Facts.value(q->sCmdWord(), q->Params().sParamsDef());
    }

    const CliRun byIp = runCli(net({"read", "127.0.0.2"}));
    QCOMPARE(byIp.exitCode, 0);
    QCOMPARE(byIp.lines(), expected);

    // Lower case and colons must still find module 02A5C0000001; the address in each result shows
    // that the right one was read.
    const CliRun byMac = runCli(net({"--json", "read", "02:a5:c0:00:00:01"}));
    QCOMPARE(byMac.exitCode, 0);
    const QJsonObject doc = QJsonDocument::fromJson(byMac.out.toUtf8()).object();
    const QJsonArray commands = doc["results"].toArray();
    QCOMPARE(commands.size(), orders.Count());
    for (const QJsonValue &c : commands) {
        QCOMPARE(c.toObject()["module"].toObject()["ip"].toString(), QStringLiteral("127.0.0.2"));
        QCOMPARE(c.toObject()["status"].toString(), QStringLiteral("ok"));
    }
    // The position in the expected text lines is used as the index into the JSON array. That holds
    // because the sizes were just compared and both outputs follow the database order. The pattern
    // must match a whole line, and its '=' keeps UARTFL out.
    const QJsonObject uart =
        commands.at(expected.indexOf(QRegularExpression("UART=.*"))).toObject();
    // UART is split into its five values, the first of which is still the starting 115200.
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
    // The lines come module by module, and within a module in the order the commands were given.
    QStringList expected;
    for (const char *m :
         {"127.0.0.2\t02A5C0000001", "127.0.0.3\t02A5C0000002", "127.0.0.4\t02A5C0000003"})
        expected << QString::fromLatin1(m) + "\tUART: OK"
                 << QString::fromLatin1(m) + "\tUARTFL: OK";
    QCOMPARE(set.lines(), expected);

    // "OK" only says that the module answered. A new run of the tool has to ask again, which shows
    // that the first and the last module kept both values.
    for (const char *ip : {"127.0.0.2", "127.0.0.4"}) {
        const CliRun read = runCli(net({"read", ip}));
        QCOMPARE(read.exitCode, 0);
        QVERIFY2(read.lines().contains(kUart), qPrintable(read.out));
        QVERIFY(read.lines().contains("UARTFL=512"));
    }
}

// Each row starts the simulator with simArgs and runs the tool with args. In these rows exit code
// 2 goes with arguments the tool refuses, 1 with a module, file or database that fails it, and 0
// with the one row that succeeds. %DIR% stands for a temporary directory that failures() fills.
void TstCli::failures_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outLines"); // must all be on stdout
    QTest::addColumn<QString>("errText");      // must be on stderr

    // Only the second module refuses. The third is still served after it, and one refusal among
    // three is enough for exit code 1.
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
    // Unlike a refusal, a time-out ends the work on that module: LPORT is reported as skipped. The
    // short interval and single resend keep the wait brief.
    QTest::newRow("silent module times out")
        << QStringList{"--module", "1:silent"}
        << QStringList{"--interval", "100", "--resend", "1", "set", "127.0.0.2", kUart, "LPORT=1"}
        << 1
        << QStringList{"127.0.0.2\t02A5C0000001\tUART: TIMED OUT",
                       "127.0.0.2\t02A5C0000001\tLPORT: SKIPPED"}
        << QString();
    // The address is well formed but nothing answers there, hence 1; "module1" further down can be
    // no target at all and gives 2.
    QTest::newRow("unknown target") << QStringList{} << QStringList{"read", "127.0.0.99"} << 1
                                    << QStringList{} << "no module 127.0.0.99";
    QTest::newRow("unknown MAC") << QStringList{} << QStringList{"set", "02A5C0FFFFFF", kUart} << 1
                                 << QStringList{} << "no module 02A5C0FFFFFF";
    QTest::newRow("missing database")
        << QStringList{} << QStringList{"--db", "/nonexistent/data.db", "read", "127.0.0.2"} << 1
        << QStringList{} << "/nonexistent/data.db not found";
    // The tool still gets the port and bind options from net(), so it sees options but no command.
    QTest::newRow("no command") << QStringList{} << QStringList{} << 2 << QStringList{}
                                << "no command given";
    QTest::newRow("target is no address") << QStringList{} << QStringList{"read", "module1"} << 2
                                          << QStringList{} << "\"module1\" is neither";
    QTest::newRow("set without values") << QStringList{} << QStringList{"set", "all"} << 2
                                        << QStringList{} << "at least one CMD=VALUES";
    // The line end would finish the UART command and let AT+Z follow as a second one.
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
    // A cloned configuration: the MAC names two modules, so it names none.
    QTest::newRow("MAC reported by two modules")
        << QStringList{"--module", "3:mac=02A5C0000001"} << QStringList{"read", "02A5C0000001"} << 2
        << QStringList{} << "at 127.0.0.2, 127.0.0.4";
    // Some address parsers read a leading zero as octal, so the tool refuses the form instead of
    // choosing a meaning.
    QTest::newRow("address with a leading zero")
        << QStringList{} << QStringList{"read", "127.0.0.03"} << 2 << QStringList{}
        << "no plain dotted";
    QTest::newRow("address with a blank") << QStringList{} << QStringList{"read", " 127.0.0.3"} << 2
                                          << QStringList{} << "no plain dotted";
    QTest::newRow("bind address repeated")
        << QStringList{} << QStringList{"--bind", "127.0.0.1,127.0.0.1", "search"} << 2
        << QStringList{} << "127.0.0.1 is repeated";
    // Unicast search ranges are checked before anything is sent.
    QTest::newRow("range running backwards")
        << QStringList{} << QStringList{"--range", "127.0.0.9-2", "search"} << 2 << QStringList{}
        << "--range: \"127.0.0.9-2\": the range runs backwards";
    // A /7 spans 33,554,432 addresses, twice the largest range accepted.
    QTest::newRow("range far too large")
        << QStringList{} << QStringList{"--range", "10.0.0.0/7", "search"} << 2 << QStringList{}
        << "a /8 at most";
    QTest::newRow("rate out of range")
        << QStringList{} << QStringList{"--range", "127.0.0.2", "--rate", "0", "search"} << 2
        << QStringList{} << "--rate must be";
    // failures() creates the directory but no file of this name. A missing file counts as a failed
    // run, not as a refused command line.
    QTest::newRow("hosts file missing")
        << QStringList{} << QStringList{"--hosts", "%DIR%/none.txt", "search"} << 1 << QStringList{}
        << "none.txt: no such file";
    QTest::newRow("range with serial")
        << QStringList{} << QStringList{"--serial", "/dev/null", "--range", "127.0.0.2", "read"}
        << 2 << QStringList{} << "not with --serial";
    // Found by unicast, commands work as on the broadcast's modules.
    QTest::newRow("set across a unicast search")
        << QStringList{}
        << QStringList{"--range", "127.0.0.3-4", "--rate", "50000", "set", "all", kUart} << 0
        << QStringList{"127.0.0.3\t02A5C0000002\tUART: OK", "127.0.0.4\t02A5C0000003\tUART: OK"}
        << "search: 2/2 addresses (100%), 2 modules";
    // Text the network cannot carry as typed is refused, naming the characters.
    QTest::newRow("value beyond ASCII")
        << QStringList{} << QStringList{"set", "all", "WSTA=Caf\u00e9-\u03a9,p\u00e4ssw\u00f6rd"}
        << 2 << QStringList{} << "U+00E9";
    // This row checks the advice given for send; the row before it checks that the character is
    // named.
    QTest::newRow("send text beyond ASCII")
        << QStringList{} << QStringList{"send", "all", "AT+WSTA=Caf\u00e9,x"} << 2 << QStringList{}
        << "write the bytes as \\xHH";
    // Firmware files are checked before any module is told anything.
    QTest::newRow("empty firmware")
        << QStringList{} << QStringList{"eth-upgrade", "all", "%DIR%/empty.bin"} << 1
        << QStringList{} << "is empty; nothing was sent";
    // The placeholder alone becomes the path of the temporary directory itself.
    QTest::newRow("firmware is a directory")
        << QStringList{} << QStringList{"eth-upgrade", "all", "%DIR%"} << 1 << QStringList{}
        << "is a directory";
    // The file holds four bytes, written by failures().
    QTest::newRow("firmware without an image")
        << QStringList{} << QStringList{"eth-upgrade", "all", "%DIR%/tag-only.bin"} << 1
        << QStringList{} << "holds only 4 bytes";
    // Commas separate the values of a command, so a name containing one would be split. The file
    // has 64 bytes, so the complaint is about its name and not its size.
    QTest::newRow("firmware name the module cannot fetch")
        << QStringList{} << QStringList{"wifi-upgrade", "all", "%DIR%/fw,2.bin"} << 1
        << QStringList{} << "holds \",\"";
}

void TstCli::failures()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outLines);
    QFETCH(QString, errText);
    // The directory is removed when this object is destroyed, so it has to live until the tool has
    // ended.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The number is the file size in bytes; the content is only filler.
    for (const auto &[name, bytes] :
         {std::pair{"empty.bin", 0}, {"tag-only.bin", 4}, {"fw,2.bin", 64}}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'V'));
    }
    // args is this run's own copy of the column, so the stored row keeps its placeholder.
    args.replaceInStrings(QStringLiteral("%DIR%"), dir.path());
    ModsimProcess sim;
    // The simulator runs even for rows refused before any module is reached, so a refusal cannot
    // come from missing modules.
    QVERIFY2(startSim(sim, simArgs), qPrintable(sim.errors()));
    // Options of the row come after the reaching options, so "--port 70000" is the last word.
    const CliRun run = runCli(net(args));
    // Checked with QVERIFY2 so that a wrong exit code prints all the tool said.
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    // Each expected line must be there in full; further lines and their order are not checked.
    for (const QString &line : outLines)
        QVERIFY2(run.lines().contains(line), qPrintable(line + " not in:\n" + run.out));
    // Every string contains the empty one, so a row without an error text leaves stderr unchecked.
    QVERIFY2(run.err.contains(errText), qPrintable(run.err));
}

void TstCli::sendPrintsTheReply()
{
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "3:silent"}), qPrintable(sim.errors()));
    // AT text without a line end gets CR LF; replies are shown escaped on one line.
    const CliRun one = runCli(net({"send", "127.0.0.3", "AT+VER"}));
    QCOMPARE(one.exitCode, 0);
    // The reply ends with two line ends. Shown as visible escapes, they keep it on one output
    // line.
    QCOMPARE(one.lines(), QStringList{"127.0.0.3\t02A5C0000002\t+OK=V1.0.0\\r\\n\\r\\n"});

    // Two commands in one datagram, written with escapes; a silent module makes the run fail.
    const CliRun all = runCli(net({"--json", "send", "all", "AT+MAC\\r\\nAT+E\\r\\n"}));
    // Two modules answer, but the silent third decides the exit code.
    QCOMPARE(all.exitCode, 1);
    const QJsonObject doc = QJsonDocument::fromJson(all.out.toUtf8()).object();
    // The document holds the text after its escapes were resolved, with real line ends.
    QCOMPARE(doc["sent"].toString(), QStringLiteral("AT+MAC\r\nAT+E\r\n"));
    const QJsonArray results = doc["results"].toArray();
    QCOMPARE(results.size(), 3);
    // Both answers to the one datagram are gathered into a single reply, in the order of the
    // commands.
    QCOMPARE(results.at(0)["reply"].toString(),
             QStringLiteral("+OK=02A5C0000001\r\n\r\n+OK=off\r\n\r\n"));
    // The silent module keeps its place in the results with a status of its own, instead of being
    // left out.
    QCOMPARE(results.at(2)["module"]["ip"].toString(), QStringLiteral("127.0.0.4"));
    QCOMPARE(results.at(2)["status"].toString(), QStringLiteral("timed-out"));
    QVERIFY(all.err.contains("no reply from 127.0.0.4"));
}

// \xHH goes out as that very byte, and what comes back is shown without loss: valid UTF-8 as
// its characters, any other byte as \xHH (the simulator keeps values byte for byte).
void TstCli::sendBytesAsTyped()
{
    ModsimProcess sim;
    QVERIFY2(startSim(sim), qPrintable(sim.errors()));
    // In the text form line ends are escaped to keep one line; in the JSON reply they stay real
    // characters. A backslash that belongs to the value is doubled in both.
    const struct
    {
        const char *typed;
        const char *line; // as the text output shows the read-back
        QString json;     // the reply in the JSON document
    } rows[] = {
        {"AT+WSTA=Caf\\xe9,x", "+OK=Caf\\xE9,x\\r\\n\\r\\n",
         QStringLiteral("+OK=Caf\\xE9,x\r\n\r\n")},
        {"AT+WSTA=Caf\\xc3\\xa9,x", "+OK=Caf\u00e9,x\\r\\n\\r\\n",
         QStringLiteral("+OK=Caf\u00e9,x\r\n\r\n")},
        {"AT+WSTA=a\\\\b,x", "+OK=a\\\\b,x\\r\\n\\r\\n", QStringLiteral("+OK=a\\\\b,x\r\n\r\n")},
    };
    // All rows write to the same module, and each overwrites the value of the row before.
    for (const auto &row : rows) {
        const CliRun put = runCli(net({"send", "127.0.0.3", QString::fromUtf8(row.typed)}));
        QVERIFY2(put.exitCode == 0, qPrintable(put.err));
        // The value is asked for in a new run, so the bytes shown come from the module and not
        // from what the tool had just sent.
        const CliRun get = runCli(net({"send", "127.0.0.3", "AT+WSTA"}));
        QCOMPARE(get.lines(),
                 QStringList{"127.0.0.3\t02A5C0000002\t" + QString::fromUtf8(row.line)});
        // The same question again as JSON: both forms must show the same stored bytes.
        const CliRun json = runCli(net({"--json", "send", "127.0.0.3", "AT+WSTA"}));
        const QJsonObject result =
            QJsonDocument::fromJson(json.out.toUtf8())["results"].toArray().at(0).toObject();
        QCOMPARE(result["reply"].toString(), row.json);
    }
}

// Two modules with one MAC (a cloned configuration) at two addresses both stay: listed and
// flagged, and "all" reaches both.
void TstCli::repeatedMac()
{
    ModsimProcess sim;
    // The third module takes the MAC of the first but keeps its own address and name, so the rows
    // can still be told apart.
    QVERIFY2(startSim(sim, {"--module", "3:mac=02A5C0000001"}), qPrintable(sim.errors()));
    const CliRun search = runCli(net({"search"}));
    QCOMPARE(search.exitCode, 0);
    // Both holders of the MAC are flagged, not just the second one found; the module between them
    // is not.
    QCOMPARE(search.lines(),
             (QStringList{"127.0.0.2\t02A5C0000001\tVanta-Sim-0001\tV1.0.0\tMAC REPEATED",
                          "127.0.0.3\t02A5C0000002\tVanta-Sim-0002\tV1.0.0",
                          "127.0.0.4\t02A5C0000001\tVanta-Sim-0003\tV1.0.0\tMAC REPEATED"}));
    QVERIFY2(search.err.contains("02A5C0000001 at 127.0.0.2, 02A5C0000001 at 127.0.0.4"),
             qPrintable(search.err));

    const CliRun set = runCli(net({"--json", "set", "all", "UARTFL=512"}));
    QCOMPARE(set.exitCode, 0);
    QStringList reached;
    // A star marks a result whose module has a repeated MAC, so one list checks both who was
    // reached and who was flagged.
    for (const QJsonValue &r : QJsonDocument::fromJson(set.out.toUtf8())["results"].toArray()) {
        const QJsonObject m = r["module"].toObject();
        reached << m["ip"].toString() + (m["macRepeated"].toBool() ? "*" : "");
    }
    QCOMPARE(reached, (QStringList{"127.0.0.2*", "127.0.0.3", "127.0.0.4*"}));
    // The third module is read by address because its MAC names two modules and would be refused.
    // This shows that the set reached it and did not go twice to the first.
    const CliRun read = runCli(net({"read", "127.0.0.4"}));
    QCOMPARE(read.exitCode, 0);
    QVERIFY(read.lines().contains("UARTFL=512"));
}

// The command word is the user's: no letter case is changed on the way.
void TstCli::commandWordAsTyped()
{
    ModsimProcess sim;
    QVERIFY2(startSim(sim), qPrintable(sim.errors()));
    // With --verbose the commands sent appear on stderr, which is where the spelling on the wire
    // can be seen.
    const CliRun run = runCli(net({"--verbose", "set", "127.0.0.2", "uartfl=512"}));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines(), QStringList{"127.0.0.2\t02A5C0000001\tuartfl: OK"});
    // The comparison is case-sensitive. The second half makes sure that the upper-case form was
    // not sent as well.
    QVERIFY2(run.err.contains("AT+uartfl=512") && !run.err.contains("AT+UARTFL"),
             qPrintable(run.err));
}

// Every command gives one document of one shape, whatever happened.
void TstCli::jsonContract_data()
{
    // The rows cover success, partial failure, refusal by a module, no match and a refused command
    // line. The expected status is that of the whole document, not of a single result.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("results"); // -1: at least one
    // jsonContract silences the third module, yet three results are expected: a silent module
    // still answers the search and ignores only commands.
    QTest::newRow("search") << QStringList{"search"} << 0 << "ok" << 3;
    QTest::newRow("read") << QStringList{"read", "127.0.0.2"} << 0 << "ok" << -1;
    QTest::newRow("set") << QStringList{"set", "127.0.0.2", "UARTFL=512", "LPORT=8000"} << 0 << "ok"
                         << 2;
    // One module without a reply makes the whole document "failed", though all three are still
    // listed.
    QTest::newRow("send, one silent") << QStringList{"send", "all", "AT+VER"} << 1 << "failed" << 3;
    QTest::newRow("send refused") << QStringList{"send", "127.0.0.2", "AT+NOPE"} << 1 << "failed"
                                  << 1;
    // An empty list comes with two different statuses: here the target was valid but absent, in
    // the next row it could not be a target.
    QTest::newRow("nothing matched") << QStringList{"read", "127.0.0.99"} << 1 << "not-found" << 0;
    QTest::newRow("command line refused") << QStringList{"read", "module1"} << 2 << "refused" << 0;
}

void TstCli::jsonContract()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, status);
    QFETCH(int, results);
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "3:silent"}), qPrintable(sim.errors()));
    // --json goes in front of the row's arguments, which leaves the command's name as args.first()
    // for the check below.
    const CliRun run = runCli(net(QStringList{"--json"} + args));
    QCOMPARE(run.exitCode, exitCode);
    QJsonParseError error;
    const QJsonObject doc = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    // Parsing fails on text before or after the document, so this also shows that stdout holds
    // nothing else.
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(run.out));
    QCOMPARE(doc["command"].toString(), args.first());
    QCOMPARE(doc["status"].toString(), status);
    const QJsonArray list = doc["results"].toArray();
    QVERIFY(doc["message"].isString());
    QVERIFY(!list.isEmpty() || !doc["message"].toString().isEmpty()); // an empty list says why
    // A negative count stands for a number that depends on the database; then the list must only
    // not be empty.
    QVERIFY2(results < 0 ? !list.isEmpty() : list.size() == results, qPrintable(run.out));
    // The words a single result may carry. They differ from the document's own status, which can
    // also be "not-found" or "refused".
    const QStringList words{"ok", "failed", "timed-out", "skipped", "not-started", "interrupted"};
    for (const QJsonValue &v : list) {
        const QJsonObject r = v.toObject();
        QVERIFY2(words.contains(r["status"].toString()), qPrintable(r["status"].toString()));
        // Both must be strings even when there is nothing to tell, so a reader of the document
        // need not test for absent keys.
        QVERIFY(r["reply"].isString() && r["detail"].isString());
        const QJsonObject m = r["module"].toObject();
        for (const char *key : {"ip", "mac", "name", "version"})
            QVERIFY2(m[key].isString(), key);
        // Must be present as a boolean in each result, not only where a MAC is repeated.
        QVERIFY(m["macRepeated"].isBool());
    }
}

void TstCli::stdoutWriteErrors_data()
{
    QTest::addColumn<QString>("redirect");
    // /dev/full can be opened, but each write to it fails as on a full disk. The other row starts
    // the tool with no stdout at all.
    QTest::newRow("disk full") << ">/dev/full";
    QTest::newRow("stdout closed") << ">&-";
}

// Results that could not be written are a failure, not a silent success.
void TstCli::stdoutWriteErrors()
{
    QFETCH(QString, redirect);
    ModsimProcess sim;
    QVERIFY2(startSim(sim), qPrintable(sim.errors()));
    TChildProcess shell;
    // The shell is needed only for the redirection, which has to be part of the script text. The
    // program arrives as $0 and its arguments as "$@", so none of them needs quoting. exec puts
    // the tool in the shell's place, so the exit code is the tool's own.
    const int code = shell.Run(
        "/bin/sh",
        QStringList{"-c", "exec \"$0\" \"$@\" " + redirect, cliProgram()} + net({"search"}), 60000);
    QCOMPARE(code, 1);
    // The reason must reach stderr, since stdout is the stream that failed.
    QVERIFY2(shell.Stderr().contains("could not be written"), shell.Stderr().constData());
}

void TstCli::serialLine()
{
    if (!SocatPty::available())
        VANTA_SKIP_OR_FAIL("socat is not installed");
    // Stays empty; it only supplies a path that surely does not exist for the last run.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SocatPty socat;
    QVERIFY2(socat.start(), qPrintable(socat.errors()));
    // The two ends of one virtual line: the simulator takes the first, the tool the second.
    const QString moduleEnd = socat.endA();
    const QString hostEnd = socat.endB();
    {
        ModsimProcess sim;
        QVERIFY2(sim.start({"--serial", moduleEnd, "--db", dataDb()}), qPrintable(sim.errors()));
        // Shared by the runs on the line; each adds its own options and command behind it.
        const QStringList line{"--serial", hostEnd, "--baud", "115200", "--interval", "300"};

        // Outside configuration mode the module ignores AT commands.
        const CliRun closed = runCli(line + QStringList{"--resend", "0", "set", kUart});
        // With --resend 0 a single unanswered try is enough to fail.
        QCOMPARE(closed.exitCode, 1);
        // On a serial line the port's name stands where the address would be, and "-" where the
        // MAC would be.
        QCOMPARE(closed.lines(), QStringList{hostEnd + "\t-\tUART: TIMED OUT"});

        // The serial line carries UTF-8: a typed letter goes as its characters, a byte that is
        // no UTF-8 as written, and both read back in the form they were typed.
        const CliRun set = runCli(line + QStringList{"--enter-config", "--exit-config", "set", "-",
                                                     kUart, "MID=Caf\u00e9\\xff"});
        // The first run timed out on the same UART command; entering configuration mode is what
        // makes the module answer now.
        QVERIFY2(set.exitCode == 0, qPrintable(set.out + set.err));
        QCOMPARE(set.lines(), (QStringList{hostEnd + "\t-\tUART: OK", hostEnd + "\t-\tMID: OK"}));

        // The run before left configuration mode again, so this one has to enter it itself.
        const CliRun read = runCli(line + QStringList{"--enter-config", "read"});
        QVERIFY2(read.exitCode == 0, qPrintable(read.out + read.err));
        QVERIFY(read.lines().contains(kUart));
        // The MAC can be read as a value although the result lines show only "-" for it.
        QVERIFY(read.lines().contains("MAC=02A5C0000001"));
        // The byte was typed as \xff and comes back as \xFF: the escape is kept, but its digits
        // are shown in upper case.
        QVERIFY2(read.lines().contains("MID=Caf\u00e9\\xFF"), qPrintable(read.out));
    }
    // Called without the shared options, so the missing port is the only thing that can fail.
    const CliRun missing = runCli({"--serial", dir.filePath("nothing"), "read"});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains("does not exist"));
}

// An unplugged adapter ends the run at once with the reason, not with a row of time-outs.
void TstCli::serialPortVanishes()
{
    if (!SocatPty::available())
        VANTA_SKIP_OR_FAIL("socat is not installed");
    SocatPty socat;
    QVERIFY2(socat.start(), qPrintable(socat.errors()));
    ModsimProcess sim;
    QVERIFY2(sim.start({"--serial", socat.endA(), "--db", dataDb()}), qPrintable(sim.errors()));
    // Launched and watched rather than run through runCli, which returns only after the tool has
    // ended; the line has to be cut while it works.
    TChildProcess cli;
    QVERIFY(cli.Launch(cliProgram(), {"--serial", socat.endB(), "--interval", "300",
                                      "--enter-config", "--verbose", "read"}));
    // Gone in the middle of the read: the third command is on its way.
    QTRY_VERIFY_WITH_TIMEOUT(cli.Stderr().count("AT+") >= 3, 20000);
    // Ending socat takes away both ends of the line, as pulling out an adapter would.
    socat.kill();
    // Five seconds is the limit for noticing the loss. Waiting out the interval and resends for
    // every remaining command would take longer.
    QVERIFY2(cli.WaitForExit(5000), cli.Stderr().constData());
    QCOMPARE(cli.Process().exitCode(), 1);
    const QString err = QString::fromUtf8(cli.Stderr());
    // The message must name the port, so the user learns which device went away.
    QVERIFY2(err.contains("serial port " + socat.endB() + " disappeared"), qPrintable(err));
    // Commands still open when the line went must not be reported as if the module had failed to
    // answer.
    QVERIFY2(!cli.Stdout().contains("TIMED OUT"), cli.Stdout().constData());
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
