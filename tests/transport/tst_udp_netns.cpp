// Two network adapters: the transceiver runs in namespace T with address A on a link to
// namespace NA and address B on a link to namespace NB, a simulated module on the far side of
// each. The search must leave from both addresses with the search port as source port, and the
// module behind B must be registered on B and be talked to through B only.

#include "tests/support/ChildProcess.h"
#include "tests/support/NetnsPair.h"
#include "tests/support/SkipOrFail.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The tool's namespace with two adapters, 10.77.1.1 and 10.77.2.1, a far namespace behind each
// (.2); all removed on every way out.
struct TTwoAdapters
{
    NetnsPair A{QStringLiteral("a"), QStringLiteral("10.77.1")};
    NetnsPair B{QStringLiteral("b"), QStringLiteral("10.77.2"), &A}; // goes before A
    const QString &Tool = A.Near;
    const QString &FarA = A.Far;
    const QString &FarB = B.Far;

    bool Make(QString *AError) { return A.Make(AError) && B.Make(AError); }
};

QJsonObject DeviceOn(const QJsonArray &ADevices, const QString &APeerIp)
{
    for (const QJsonValue &d : ADevices)
        if (d[QStringLiteral("peerIp")].toString() == APeerIp)
            return d.toObject();
    return {};
}

int CountLog(const QJsonArray &ALog, const QString &AsMsg, const QString &AsHead)
{
    int n = 0;
    for (const QJsonValue &line : ALog)
        n += line[QStringLiteral("msg")].toString().contains(AsMsg) &&
                     line[QStringLiteral("head")].toString().contains(AsHead)
                 ? 1
                 : 0;
    return n;
}

} // namespace

class TstUdpNetns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchAndCommandsPerAdapter()
    {
        if (const QString why = NetnsPair::Unavailable(); !why.isEmpty())
            VANTA_SKIP_OR_FAIL(qPrintable(why));
        TTwoAdapters net;
        QString error;
        QVERIFY2(net.Make(&error), qPrintable(error));

        const quint16 port = 48899; // each namespace has its own ports
        const QString modsim = BinPath(QStringLiteral("modsim"));
        const QStringList common{QStringLiteral("--port"), QString::number(port),
                                 QStringLiteral("--db"), QStringLiteral("/nonexistent/none.db"),
                                 QStringLiteral("--verbose")};
        // One module on the wildcard address, one on its own address plus the broadcast
        // listener: both ways a module can hear the search.
        TChildProcess simA;
        TChildProcess simB;
        QVERIFY2(simA.Start(QStringLiteral("ip"),
                            QStringList{QStringLiteral("netns"), QStringLiteral("exec"), net.FarA,
                                        modsim, QStringLiteral("--addr"),
                                        QStringLiteral("10.77.1.2"), QStringLiteral("--any")} +
                                common,
                            QStringLiteral("modules on"), 10000, &error),
                 qPrintable(error));
        QVERIFY2(
            simB.Start(QStringLiteral("ip"),
                       QStringList{QStringLiteral("netns"), QStringLiteral("exec"), net.FarB,
                                   modsim, QStringLiteral("--addr"), QStringLiteral("10.77.2.2")} +
                           common,
                       QStringLiteral("modules on"), 10000, &error),
            qPrintable(error));

        QByteArray output;
        const QString probe =
            QCoreApplication::applicationDirPath() + QStringLiteral("/udp_netns_probe");
        const int rc = RunCommand(QStringLiteral("ip"),
                                  {QStringLiteral("netns"), QStringLiteral("exec"), net.Tool, probe,
                                   QString::number(port), QStringLiteral("VANTA-FIND"),
                                   QStringLiteral("2"), QStringLiteral("10.77.2.2")},
                                  &output, 30000);
        QVERIFY2(rc == 0, output.constData());
        const QJsonObject seen =
            QJsonDocument::fromJson(output.trimmed().split('\n').last()).object();
        QVERIFY2(!seen.isEmpty(), output.constData());

        QCOMPARE(seen[QStringLiteral("localIps")].toArray(),
                 QJsonArray({QStringLiteral("10.77.1.1"), QStringLiteral("10.77.2.1")}));
        const QJsonArray log = seen[QStringLiteral("log")].toArray();
        const QString p = QString::number(port);
        for (const QString &local : {QStringLiteral("10.77.1.1"), QStringLiteral("10.77.2.1")})
            QCOMPARE(CountLog(log, QStringLiteral("VANTA-FIND"),
                              QStringLiteral("[%1:%2 -> 255.255.255.255:%2]").arg(local, p)),
                     1);

        const QJsonArray devices = seen[QStringLiteral("devices")].toArray();
        QCOMPARE(devices.size(), 2);
        const QJsonObject onA = DeviceOn(devices, QStringLiteral("10.77.1.2"));
        const QJsonObject onB = DeviceOn(devices, QStringLiteral("10.77.2.2"));
        QCOMPARE(onA[QStringLiteral("bindIp")].toString(), QStringLiteral("10.77.1.1"));
        QCOMPARE(onA[QStringLiteral("bindIndex")].toInt(), 0);
        QCOMPARE(onB[QStringLiteral("bindIp")].toString(), QStringLiteral("10.77.2.1"));
        QCOMPARE(onB[QStringLiteral("bindIndex")].toInt(), 1);
        QCOMPARE(onB[QStringLiteral("bindPort")].toInt(), int(port));

        const QJsonObject read = seen[QStringLiteral("read")].toObject();
        QCOMPARE(read[QStringLiteral("status")].toInt(), 2); // osSuccess
        QCOMPARE(read[QStringLiteral("value")].toString(), QStringLiteral("V1.0.0"));
        QCOMPARE(CountLog(log, QStringLiteral("AT+VER"), QStringLiteral("->")),
                 CountLog(log, QStringLiteral("AT+VER"),
                          QStringLiteral("[10.77.2.1:%1 -> 10.77.2.2:%1]").arg(p)));
        QVERIFY(CountLog(log, QStringLiteral("AT+VER"), QStringLiteral("->")) >= 1);

        // What the far sides saw on the wire: each search from its own link's address with
        // the search port as source port, the command only behind B.
        simA.Stop();
        simB.Stop();
        const QString seenA = QString::fromUtf8(simA.Stderr());
        const QString seenB = QString::fromUtf8(simB.Stderr());
        QVERIFY2(seenA.contains(QStringLiteral("10.77.1.1:%1 -> 0.0.0.0:%1 \"VANTA-FIND\"").arg(p)),
                 qPrintable(seenA));
        QVERIFY2(seenB.contains(QStringLiteral("10.77.2.1:%1 -> broadcast \"VANTA-FIND\"").arg(p)),
                 qPrintable(seenB));
        QVERIFY2(!seenA.contains(QStringLiteral("AT+VER")), qPrintable(seenA));
        QVERIFY2(seenB.contains(QStringLiteral("AT+VER")), qPrintable(seenB));
        QVERIFY(!seenB.contains(QStringLiteral("10.77.1.1")));
    }
};

QTEST_GUILESS_MAIN(TstUdpNetns)
#include "tst_udp_netns.moc"
