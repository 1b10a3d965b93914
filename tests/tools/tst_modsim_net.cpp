// The module simulator over real loopback sockets: search, AT exchange, the behaviour options,
// the command database, many modules at once, and its command line.

#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include <sqlite3.h>

namespace {

// The search tests send it as the request, and search() and commands() send it again as the
// barrier, because even a module set to be silent still answers it.
const QByteArray kWord = QByteArrayLiteral("VANTA-FIND");
// Upper bound of one wait, not a pause: the waits return as soon as their condition holds, so only
// a failing test spends the full time.
constexpr int kWaitMs = 5000;

// The tool's end of the exchange: one socket on 127.0.0.1 that keeps everything it receives.
class Host : public QObject
{
public:
    Host()
    {
        // Port 0 lets the system choose, so the host never takes the port the simulator is told to
        // use. Modules reply to this chosen port.
        socket.bind(QHostAddress::LocalHost, 0);
        // As the tool does: 600 answers to one search must all fit.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            // Drains the whole queue, because QUdpSocket does not signal readyRead again for later
            // datagrams while an earlier one is left unread.
            while (socket.hasPendingDatagrams())
                got << socket.receiveDatagram();
        });
    }

    void send(const QByteArray &data, const QString &to, quint16 port)
    {
        socket.writeDatagram(data, QHostAddress(to), port);
    }

    // Waits for the search answer of the module at ip (sent after a request as a barrier: the
    // module answers in order, so whatever it replied to the request came before).
    bool waitForSearchAnswer(const QString &ip, int *position)
    {
        const QByteArray head = ip.toLatin1() + ',';
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kWaitMs) {
            // Each round scans from the start and takes the first match, so the caller must clear
            // got before its request or an old barrier is found. The index equals the number of
            // datagrams that came before the barrier.
            for (int i = 0; i < got.size(); ++i) {
                if (got[i].data().startsWith(head)) {
                    *position = i;
                    return true;
                }
            }
            // Runs the event loop, which lets the readyRead handler fill got. A plain sleep would
            // block it and the answer would never show up.
            QTest::qWait(10);
        }
        // On a timeout *position keeps the caller's value.
        return false;
    }

    QUdpSocket socket;
    // In arrival order, which is what lets tests treat everything ahead of a barrier as the reply.
    QList<QNetworkDatagram> got;
};

QString moduleIp(int number)
{
    return QStringLiteral("127.0.0.%1").arg(number + 1);
}

QStringList withPort(QStringList args, quint16 port)
{
    return args << QStringLiteral("--port") << QString::number(port);
}

} // namespace

// Each test function run starts its own simulator process, so values saved or echo switched on in
// one data row cannot reach the next.
class TstModsimNet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data();
    void search();
    void commands_data();
    void commands();
    void delayHoldsTheAnswer();
    void readsDefaultsFromDatabase();
    void manyModulesAnswerOneSearch();
    void secondSimulatorOnSameAddressesFails();
    void badOptions_data();
    void badOptions();
};

void TstModsimNet::search_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected"); // in any order

    const QStringList all = {QStringLiteral("127.0.0.2,02A5C0000001,Vanta-Sim-0001,V1.0.0"),
                             QStringLiteral("127.0.0.3,02A5C0000002,Vanta-Sim-0002,V1.0.0"),
                             QStringLiteral("127.0.0.4,02A5C0000003,Vanta-Sim-0003,V1.0.0")};
    QTest::newRow("broadcast reaches every module")
        << QStringList{} << kWord << QStringLiteral("255.255.255.255") << all;
    QTest::newRow("unicast reaches one module")
        << QStringList{} << kWord << QStringLiteral("127.0.0.3") << QStringList{all[1]};
    QTest::newRow("word without case, blanks trimmed")
        << QStringList{} << QByteArray(" vanta-find\r\n") << QStringLiteral("255.255.255.255")
        << all;
    // One extra letter is enough to be ignored: the whole word must match, not just its beginning.
    QTest::newRow("other word is ignored") << QStringList{} << QByteArray("VANTA-FINDX")
                                           << QStringLiteral("255.255.255.255") << QStringList{};
    // The same request gets an answer when sent to one module's address, as the command rows show.
    QTest::newRow("broadcast carries no commands")
        << QStringList{} << QByteArray("AT+VER\r\n") << QStringLiteral("255.255.255.255")
        << QStringList{};
    // The option swaps the second and third fields, so the name comes before the MAC; the address
    // stays first.
    QTest::newRow("name first, firmware option")
        << QStringList{QStringLiteral("--name-first"), QStringLiteral("--fw"),
                       QStringLiteral("V2.5")}
        << kWord << QStringLiteral("127.0.0.2")
        << QStringList{QStringLiteral("127.0.0.2,Vanta-Sim-0001,02A5C0000001,V2.5")};
}

void TstModsimNet::search()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, sent);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);

    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY2(sim.start(withPort(args, port)), qPrintable(sim.errors()));
    QCOMPARE(sim.readyLine(),
             QStringLiteral("modsim: 3 modules on 127.0.0.2..127.0.0.4 port %1").arg(port));
    Host host;
    host.send(sent, to, port);
    // Barrier: module 3's answer to its own search comes after anything it sent for the request.
    QTRY_COMPARE_WITH_TIMEOUT(host.got.size(), expected.size(), kWaitMs);
    host.send(kWord, QStringLiteral("127.0.0.4"), port);
    QTRY_COMPARE_WITH_TIMEOUT(host.got.size(), expected.size() + 1, kWaitMs);

    QStringList answers;
    // Stops short of the barrier: with three expected answers got holds four entries, and got[3]
    // is module 3's second answer.
    for (int i = 0; i < expected.size(); ++i) {
        const QNetworkDatagram &d = host.got[i];
        answers << QString::fromLatin1(d.data());
        // Each module answers from its own address and the search port.
        QVERIFY(answers.last().startsWith(d.senderAddress().toString() + QLatin1Char(',')));
        QCOMPARE(d.senderPort(), int(port));
    }
    // Answers to a broadcast may arrive in any order. Only this side is sorted, so a data row must
    // list its expected answers in ascending order.
    answers.sort();
    QCOMPARE(answers, expected);
    QVERIFY(sim.stop());
}

void TstModsimNet::commands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("module");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("replies"); // "|" between datagrams; empty: no answer

    // A blank line ends each reply. Saving gives a bare +OK, while a query gives +OK= and the
    // values.
    const QString ok = QStringLiteral("+OK\r\n\r\n");
    const QString ver = QStringLiteral("+OK=V1.0.0\r\n\r\n");
    const QString uartDefault = QStringLiteral("+OK=115200,8,1,NONE,NFC\r\n\r\n");
    const QStringList none;

    QTest::newRow("query gives defaults")
        << none << 1 << QStringList{"AT+UART\r\n"} << QStringList{uartDefault};
    // The second request is in lower case on purpose: command names match without regard to case.
    QTest::newRow("save then query")
        << none << 1 << QStringList{"AT+UART=9600,7,2,EVEN,NFC\r\n", "at+uart\r\n"}
        << QStringList{ok, "+OK=9600,7,2,EVEN,NFC\r\n\r\n"};
    // Inside quotes a doubled quote stands for one and a comma is plain text, so this is the
    // single value My "Mod", 2. The query must quote it again in the same way.
    QTest::newRow("quoted value round trip")
        << none << 1 << QStringList{"AT+MID=\"My \"\"Mod\"\", 2\"\r\n", "AT+MID\r\n"}
        << QStringList{ok, "+OK=\"My \"\"Mod\"\", 2\"\r\n\r\n"};
    QTest::newRow("facts of module 2")
        << none << 2 << QStringList{"AT+MAC\r\n", "AT+VER\r\n", "AT+WANN\r\n", "AT\r\n"}
        << QStringList{"+OK=02A5C0000002\r\n\r\n", ver,
                       "+OK=STATIC,127.0.0.3,255.0.0.0,127.0.0.1\r\n\r\n", ok};
    // In order: an unknown command, two values where UART has five, a value for the read-only
    // version, and text after AT that is not a "+" command.
    QTest::newRow("error codes") << none << 1
                                 << QStringList{"AT+NOSUCH\r\n", "AT+UART=1,2\r\n", "AT+VER=2\r\n",
                                                "ATX\r\n"}
                                 << QStringList{"+ERR=-2\r\n\r\n", "+ERR=-4\r\n\r\n",
                                                "+ERR=-5\r\n\r\n", "+ERR=-3\r\n\r\n"};
    QTest::newRow("replies and foreign text get no answer")
        << none << 1 << QStringList{"hello\r\n", "+OK\r\n\r\n", "+ERR=-1\r\n\r\n"}
        << QStringList{"", "", ""};
    // Five values are accepted whatever they say, unlike the two that give -4 above. The query
    // after AT+RELD proves the saved ones are gone.
    QTest::newRow("restore defaults")
        << none << 1 << QStringList{"AT+UART=1,2,3,4,5\r\n", "AT+RELD\r\n", "AT+UART\r\n"}
        << QStringList{ok, ok, uartDefault};
    // Both replies come back joined in one datagram, so no "|" is expected between them.
    QTest::newRow("two commands in one datagram")
        << none << 1 << QStringList{"AT+VER\r\nAT+MAC\r\n"}
        << QStringList{ver + "+OK=02A5C0000001\r\n\r\n"};
    QTest::newRow("error for one command")
        << QStringList{"--error", "uart"} << 1 << QStringList{"AT+UART\r\n", "AT+VER\r\n"}
        << QStringList{"+ERR=-1\r\n\r\n", ver};
    QTest::newRow("error for all") << QStringList{"--error-all"} << 1 << QStringList{"AT+VER\r\n"}
                                   << QStringList{"+ERR=-1\r\n\r\n"};
    QTest::newRow("echo") << QStringList{"--echo"} << 1 << QStringList{"AT+VER\r\n"}
                          << QStringList{"AT+VER\r\n" + ver};
    // The request that switches echo on is not echoed itself; the ones after it are, including the
    // AT+E query.
    QTest::newRow("echo switched on by AT+E")
        << none << 1 << QStringList{"AT+E=on\r\n", "AT+VER\r\n", "AT+E\r\n"}
        << QStringList{ok, "AT+VER\r\n" + ver, "AT+E\r\n+OK=on\r\n\r\n"};
    // The reply has 14 bytes and is cut after 7, which falls inside the version text.
    QTest::newRow("split in the middle") << QStringList{"--split"} << 1 << QStringList{"AT+VER\r\n"}
                                         << QStringList{"+OK=V1.|0.0\r\n\r\n"};
    // With echo on, the cut moves to the border between echo and reply instead of the middle of
    // the 22 bytes.
    QTest::newRow("split after the echo")
        << QStringList{"--split", "--echo"} << 1 << QStringList{"AT+VER\r\n"}
        << QStringList{"AT+VER\r\n|" + ver};
    QTest::newRow("silent") << QStringList{"--silent"} << 1 << QStringList{"AT+VER\r\n"}
                            << QStringList{""};
    QTest::newRow("silent after one")
        << QStringList{"--silent-after", "1"} << 1 << QStringList{"AT+VER\r\n", "AT+VER\r\n"}
        << QStringList{ver, ""};
    QTest::newRow("per-module option hits its module")
        << QStringList{"--module", "2:silent", "--module", "3:echo"} << 2
        << QStringList{"AT+VER\r\n"} << QStringList{""};
    // A comma joins several options for one module. Module 1 must notice neither of those given to
    // module 2.
    QTest::newRow("per-module option leaves the others")
        << QStringList{"--module", "2:silent,error=VER"} << 1 << QStringList{"AT+VER\r\n"}
        << QStringList{ver};
}

void TstModsimNet::commands()
{
    QFETCH(QStringList, args);
    QFETCH(int, module);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, replies);

    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY2(sim.start(withPort(args, port)), qPrintable(sim.errors()));
    Host host;
    const QString ip = moduleIp(module);
    // All requests of a row go to the same simulator, so a later query sees what an earlier
    // request saved.
    for (int r = 0; r < requests.size(); ++r) {
        // Removes the previous round's barrier, which would otherwise be taken for this one's.
        host.got.clear();
        host.send(requests[r].toLatin1(), ip, port);
        host.send(kWord, ip, port); // barrier, answered even by a silent module
        int barrier = -1;
        QVERIFY2(host.waitForSearchAnswer(ip, &barrier), qPrintable(requests[r]));
        QStringList pieces;
        for (int i = 0; i < barrier; ++i) {
            QCOMPARE(host.got[i].senderAddress().toString(), ip);
            pieces << QString::fromLatin1(host.got[i].data());
        }
        // A split reply gives two pieces joined by "|". No pieces join to an empty string, which
        // is how a row states that no answer may come.
        QCOMPARE(pieces.join(QLatin1Char('|')), replies[r]);
    }
    QVERIFY(sim.stop());
}

void TstModsimNet::delayHoldsTheAnswer()
{
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY(sim.start(withPort({"--delay", "300"}, port)));
    Host host;
    QElapsedTimer clock;
    clock.start();
    host.send("AT+VER\r\n", moduleIp(1), port);
    QTRY_COMPARE_WITH_TIMEOUT(host.got.size(), 1, kWaitMs);
    // The clock starts before the send, so the measured time includes the whole delay. The limit
    // is 50 ms below the requested 300 to tolerate a timer that fires slightly early.
    QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(host.got[0].data(), QByteArray("+OK=V1.0.0\r\n\r\n"));
}

void TstModsimNet::readsDefaultsFromDatabase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.db"));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Parameters are tied to their command by name, through param_own_cmd, not by cmd_id.
    const char *sql =
        "CREATE TABLE cmd (cmd_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
        " cmd_name varchar NOT NULL UNIQUE, cmd_own_category varchar NOT NULL,"
        " cmd_order REAL NOT NULL);"
        "CREATE TABLE param (param_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
        " param_name varchar NOT NULL, param_caption varchar, param_hint varchar,"
        " param_type varchar, param_optional varchar, param_def varchar, param_own_cmd varchar,"
        " param_order REAL NOT NULL, param_caption_en varchar);"
        "INSERT INTO cmd (cmd_name, cmd_own_category, cmd_order) VALUES"
        " ('NETP', 'Net', 1), ('PING', 'Net', 2);"
        // Stored out of order: the parameter order decides the value order.
        "INSERT INTO param (param_name, param_def, param_own_cmd, param_order) VALUES"
        " ('netp_port', '8899', 'NETP', 2), ('netp_proto', 'TCP', 'NETP', 1),"
        " ('netp_name', 'a b', 'NETP', 3), ('netp_note', NULL, 'NETP', 4);";
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the simulator starts, so the test holds no connection to the file while the
    // simulator reads it.
    sqlite3_close(db);

    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY(sim.start(withPort({"--db", path, "--count", "1"}, port)));
    Host host;
    // Sorted by param_order the NETP defaults are TCP, 8899, a b and NULL. The blank forces quotes
    // around the third, and NULL becomes an empty value, hence the comma at the end.
    const QList<QPair<QByteArray, QByteArray>> exchange = {
        {"AT+netp\r\n", "+OK=TCP,8899,\"a b\",\r\n\r\n"},
        {"AT+PING\r\n", "+OK=\r\n\r\n"},      // a command without parameters
        {"AT+UART\r\n", "+ERR=-2\r\n\r\n"},   // built-in set not mixed in
        {"AT+VER\r\n", "+OK=V1.0.0\r\n\r\n"}, // facts always answer
    };
    for (const auto &[request, reply] : exchange) {
        host.got.clear();
        host.send(request, moduleIp(1), port);
        QTRY_COMPARE_WITH_TIMEOUT(host.got.size(), 1, kWaitMs);
        QCOMPARE(host.got[0].data(), reply);
    }
}

void TstModsimNet::manyModulesAnswerOneSearch()
{
    // Enough to carry past the last octet: 2 + 599 = 601 = 2 * 256 + 89, so the last module is on
    // 127.0.2.89.
    constexpr int count = 600;
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY(sim.start(withPort({"--count", QString::number(count)}, port)));
    QCOMPARE(sim.readyLine(),
             QStringLiteral("modsim: 600 modules on 127.0.0.2..127.0.2.89 port %1").arg(port));
    Host host;
    host.send(kWord, QStringLiteral("255.255.255.255"), port);
    QTRY_COMPARE_WITH_TIMEOUT(host.got.size(), count, 20000);
    // The count alone could hide a missing module behind another that answered twice; distinct
    // sender addresses rule that out.
    QSet<QString> senders;
    for (const QNetworkDatagram &d : std::as_const(host.got))
        senders.insert(d.senderAddress().toString());
    QCOMPARE(senders.size(), count);
}

void TstModsimNet::secondSimulatorOnSameAddressesFails()
{
    const quint16 port = FreeUdpPort();
    ModsimProcess first;
    QVERIFY(first.start(withPort({"--count", "2"}, port)));
    ModsimProcess second;
    QString errors;
    // The first simulator is already running on the same port and addresses, so the second must
    // end by itself. Exit code 1 means a failed start, while bad options give 2.
    QCOMPARE(second.run(withPort({"--count", "2"}, port), &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("cannot bind 127.0.0.2:%1").arg(port)),
             qPrintable(errors));
}

void TstModsimNet::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("count 0") << QStringList{"--count", "0"} << "--count must be";
    QTest::newRow("base not IPv4") << QStringList{"--base", "x.1"} << "--base must be";
    // Only six addresses, 250 to 255, are left from this base, and nine are asked for.
    QTest::newRow("base overflows")
        << QStringList{"--base", "255.255.255.250", "--count", "9"} << "leaves no room";
    // One past the default three modules. The rows with a bad module option name an existing
    // module, so that the option itself is what gets refused.
    QTest::newRow("module out of range")
        << QStringList{"--module", "4:silent"} << "--module number";
    QTest::newRow("module option unknown")
        << QStringList{"--module", "1:loud"} << "unknown module option";
    QTest::newRow("delay not a number") << QStringList{"--delay", "soon"} << "delay needs";
    QTest::newRow("any without addr") << QStringList{"--any"} << "--any needs --addr";
    QTest::newRow("stray argument") << QStringList{"extra"} << "unexpected argument";
    QTest::newRow("answer delay without range")
        << QStringList{"--answer-delay", "200"} << "answer-delay needs MIN-MAX";
    // A range whose minimum exceeds its maximum is refused with the same message as a missing
    // range.
    QTest::newRow("answer delay upside down")
        << QStringList{"--answer-delay", "300-100"} << "answer-delay needs MIN-MAX";
    QTest::newRow("chance above 1") << QStringList{"--lose", "1.5"} << "lose needs a chance";
    QTest::newRow("module chance not a number")
        << QStringList{"--module", "2:stale=often"} << "stale needs a chance";
    QTest::newRow("seed negative") << QStringList{"--seed", "-4"} << "--seed must be";
}

void TstModsimNet::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    ModsimProcess sim;
    QString errors;
    // No port is passed, because the run has to end while checking its options.
    QCOMPARE(sim.run(args, &errors), 2);
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstModsimNet)
#include "tst_modsim_net.moc"
