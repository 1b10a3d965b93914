// The simulator's hostile answering and truth dump over real loopback sockets: answers held back
// at random still leave in order, faults come at about the asked rates and repeat for a seed,
// and the dump shows what the modules hold, on SIGUSR1 and at the end.

#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;
const QByteArray kWord = QByteArrayLiteral("VANTA-FIND");

// The tool's end: one socket on 127.0.0.1 that keeps what it receives and when.
class Host : public QObject
{
public:
    Host()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        clock.start();
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                got << socket.receiveDatagram();
                at << clock.elapsed();
            }
        });
    }

    void send(const QByteArray &data, int module, quint16 port)
    {
        socket.writeDatagram(data, QHostAddress(moduleIp(module)), port);
    }

    static QString moduleIp(int module) { return QStringLiteral("127.0.0.%1").arg(module + 1); }

    // The search answer of a module: it is never held back, so after the commands it marks the
    // end of whatever the module sent at once.
    bool waitForSearchAnswer(int module)
    {
        const QByteArray head = moduleIp(module).toLatin1() + ',';
        for (int waited = 0; waited < kWaitMs; waited += 10) {
            for (const QNetworkDatagram &d : got)
                if (d.data().startsWith(head))
                    return true;
            QTest::qWait(10);
        }
        return false;
    }

    // The tags of a module's echoed answers ("AT+MID=t17" -> 17), in arrival order.
    QList<int> tagsFrom(int module) const
    {
        QList<int> tags;
        for (const QNetworkDatagram &d : got)
            if (d.senderAddress().toString() == moduleIp(module) && d.data().startsWith("AT+MID=t"))
                tags << d.data().mid(8, d.data().indexOf('\r') - 8).toInt();
        return tags;
    }

    QUdpSocket socket;
    QElapsedTimer clock;
    QList<QNetworkDatagram> got;
    QList<qint64> at;
};

QByteArray tagged(int tag)
{
    return "AT+MID=t" + QByteArray::number(tag) + "\r\n";
}

QStringList withPort(QStringList args, quint16 port)
{
    return args << QStringLiteral("--port") << QString::number(port);
}

QList<int> upTo(int n)
{
    QList<int> out;
    for (int i = 0; i < n; ++i)
        out << i;
    return out;
}

} // namespace

class TstModsimHostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void delayedAnswersKeepTheirOrder();
    void faultsRepeatForTheSeed_data();
    void faultsRepeatForTheSeed();
    void dumpShowsWhatModulesHold();

private:
    // Sends n tagged commands to module 1 (and as many to module 2 in between when asked), then
    // returns module 1's echoed tags once its search answer has marked their end.
    QList<int> runTagged(const QStringList &args, int n, bool alsoModule2);
};

void TstModsimHostile::delayedAnswersKeepTheirOrder()
{
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    QVERIFY2(sim.start(withPort({"--count", "2", "--echo", "--answer-delay", "100-400"}, port)),
             qPrintable(sim.errors()));
    QVERIFY2(sim.errors().contains(QLatin1String("modsim: seed 1")), qPrintable(sim.errors()));
    Host host;
    constexpr int n = 30;
    const qint64 sent = host.clock.elapsed();
    for (int i = 0; i < n; ++i) {
        host.send(tagged(i), 1, port);
        host.send(tagged(i), 2, port);
    }
    host.send(kWord, 1, port);
    QTRY_COMPARE_WITH_TIMEOUT(host.got.size(), 2 * n + 1, kWaitMs);

    // The search answer is not held back: it overtakes every command answer.
    QVERIFY2(host.got.first().data().startsWith("127.0.0.2,"), host.got.first().data().constData());
    QCOMPARE(host.tagsFrom(1), upTo(n));
    QCOMPARE(host.tagsFrom(2), upTo(n));
    // Held back by at least the least delay, and not all by the same time.
    const qint64 first = host.at[1] - sent;
    const qint64 spread = host.at.last() - host.at[1];
    QVERIFY2(first >= 95, qPrintable(QString::number(first)));
    QVERIFY2(spread >= 100, qPrintable(QString::number(spread)));
    QVERIFY(sim.stop());
}

QList<int> TstModsimHostile::runTagged(const QStringList &args, int n, bool alsoModule2)
{
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    if (!sim.start(withPort(args + QStringList{"--count", "2", "--echo"}, port))) {
        qWarning("modsim: %s", qPrintable(sim.errors()));
        return {};
    }
    Host host;
    for (int i = 0; i < n; ++i) {
        host.send(tagged(i), 1, port);
        if (alsoModule2)
            host.send(tagged(i), 2, port);
    }
    host.send(kWord, 1, port);
    if (!host.waitForSearchAnswer(1) || !sim.stop())
        return {};
    return host.tagsFrom(1);
}

void TstModsimHostile::faultsRepeatForTheSeed_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("chance");

    // No delays: every answer, copy and stale answer leaves at once, before the search answer.
    QTest::newRow("lose") << QStringList{"--lose", "0.1"} << "lost" << 0.1;
    QTest::newRow("duplicate") << QStringList{"--duplicate", "0.2", "--duplicate-delay", "0-0"}
                               << "duplicate" << 0.2;
    QTest::newRow("stale") << QStringList{"--stale", "0.15"} << "stale" << 0.15;
    QTest::newRow("for module 1 only") << QStringList{"--module", "1:lose=0.1"} << "lost" << 0.1;
}

void TstModsimHostile::faultsRepeatForTheSeed()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, kind);
    QFETCH(double, chance);
    constexpr int n = 300;

    const QList<int> tags = runTagged(faults + QStringList{"--seed", "11"}, n, false);
    QVERIFY(!tags.isEmpty());
    int lost = 0;
    int copies = 0;
    int next = 0; // the next tag not yet seen
    for (int i = 0; i < tags.size(); ++i) {
        if (tags[i] >= next) {
            lost += tags[i] - next;
            next = tags[i] + 1;
            continue;
        }
        ++copies;
        if (kind == QLatin1String("duplicate")) {
            QCOMPARE(tags[i], tags[i - 1]); // the copy follows its original
        } else {
            // One of the last 8 answers, just before the next one.
            QVERIFY2(tags[i] >= next - 8, qPrintable(QString::number(tags[i])));
            QVERIFY(i + 1 < tags.size() && tags[i + 1] == next);
        }
    }
    lost += n - next;
    const int faulty = kind == QLatin1String("lost") ? lost : copies;
    const int clean = kind == QLatin1String("lost") ? copies : lost;
    QCOMPARE(clean, 0);
    QVERIFY2(faulty >= chance * n * 0.5 && faulty <= chance * n * 1.5,
             qPrintable(QStringLiteral("%1 %2 of %3").arg(kind).arg(faulty).arg(n)));

    // The same seed gives the same faults, even with another module busy beside it; another
    // seed gives others.
    QCOMPARE(runTagged(faults + QStringList{"--seed", "11"}, n, true), tags);
    QVERIFY(runTagged(faults + QStringList{"--seed", "12"}, n, false) != tags);
}

void TstModsimHostile::dumpShowsWhatModulesHold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("truth.json"));
    const quint16 port = FreeUdpPort();
    ModsimProcess sim;
    // Module 2 loses every answer: what it holds is in the dump all the same.
    QVERIFY2(sim.start(withPort({"--count", "2", "--dump", path, "--module", "2:lose=1"}, port)),
             qPrintable(sim.errors()));
    QCOMPARE(sim.dumpPath(), path);
    QVERIFY(sim.requestDump());
    QList<ModsimTruth> truth;
    QString error;
    QVERIFY2(ModsimProcess::readDump(path, &truth, &error), qPrintable(error));
    QCOMPARE(truth.size(), 2);
    QCOMPARE(truth[1].number, 2);
    QCOMPARE(truth[1].ip, QStringLiteral("127.0.0.3"));
    QCOMPARE(truth[1].mac, QStringLiteral("02A5C0000002"));
    QCOMPARE(truth[1].name, QByteArray("Vanta-Sim-0002"));
    QCOMPARE(truth[1].answers.value("UART"), QByteArray("+OK=115200,8,1,NONE,NFC"));
    QCOMPARE(truth[1].answers.value("WANN"),
             QByteArray("+OK=STATIC,127.0.0.3,255.0.0.0,127.0.0.1"));
    QCOMPARE(truth[1].answers.value("E"), QByteArray("+OK=off"));
    QVERIFY(truth[1].writes.isEmpty());
    // The members in the order the checker reads them.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(
        R"({"modules":[)"
        "\n"
        R"({"number":1,"ip":"127.0.0.2","mac":"02A5C0000001","name":"Vanta-Sim-0001",)"
        R"("version":"V1.0.0","answers":{"E":"+OK=off","VER":"+OK=V1.0.0",)"));
    file.close();

    Host host;
    const QByteArray name("caf\xe9\\x41");
    host.send("AT+UART=9600,7,2,EVEN,NFC\r\n", 2, port);
    host.send("AT+UART=1,2\r\n", 2, port);
    host.send("AT+MID=" + name + "\r\n", 2, port);
    host.send(kWord, 2, port);
    QVERIFY(host.waitForSearchAnswer(2));
    QCOMPARE(host.got.size(), 1); // every command answer lost
    QVERIFY(sim.requestDump());
    QVERIFY2(ModsimProcess::readDump(path, &truth, &error), qPrintable(error));
    const ModsimTruth &two = truth[1];
    QCOMPARE(two.answers.value("UART"), QByteArray("+OK=9600,7,2,EVEN,NFC"));
    QCOMPARE(two.name, name);
    QCOMPARE(two.answers.value("MID"), "+OK=" + name);
    QCOMPARE(two.writes.size(), 3);
    QCOMPARE(two.writes[0].cmd, QStringLiteral("UART"));
    QCOMPARE(two.writes[0].values, QByteArray("9600,7,2,EVEN,NFC"));
    QCOMPARE(two.writes[0].answer, QByteArray("+OK"));
    QCOMPARE(two.writes[1].answer, QByteArray("+ERR=-4"));
    QCOMPARE(two.writes[2].values, name);
    QVERIFY(truth[0].writes.isEmpty());

    // SIGTERM: the last dump holds the last save.
    host.send("AT+TMODE=HTTPD\r\n", 1, port);
    QTRY_COMPARE_WITH_TIMEOUT(host.got.size(), 2, kWaitMs);
    QVERIFY(sim.stop());
    QVERIFY2(ModsimProcess::readDump(path, &truth, &error), qPrintable(error));
    QCOMPARE(truth[0].answers.value("TMODE"), QByteArray("+OK=HTTPD"));
    QCOMPARE(truth[0].writes.size(), 1);
    QCOMPARE(truth[0].writes[0].cmd, QStringLiteral("TMODE"));
}

QTEST_GUILESS_MAIN(TstModsimHostile)
#include "tst_modsim_hostile.moc"
