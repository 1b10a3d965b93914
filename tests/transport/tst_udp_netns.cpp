// Two network adapters: the transceiver runs in namespace T with address A on a link to
// namespace NA and address B on a link to namespace NB, a simulated module on the far side of
// each. The search must leave from both addresses with the search port as source port, and the
// module behind B must be registered on B and be talked to through B only.

#include "ChildProcess.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// The namespaces and links of one test run, named after our pid; removed on every way out.
class TNetnsPair
{
public:
    TNetnsPair()
    {
        const QString id = QString::number(QCoreApplication::applicationPid());
        Tool = QStringLiteral("vt%1t").arg(id);
        FarA = QStringLiteral("vt%1a").arg(id);
        FarB = QStringLiteral("vt%1b").arg(id);
        LinkA = QStringLiteral("va%1").arg(id);
        LinkB = QStringLiteral("vb%1").arg(id);
    }
    ~TNetnsPair()
    {
        for (const QString &ns : FMade)
            RunCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), ns});
    }
    TNetnsPair(const TNetnsPair &) = delete;
    TNetnsPair &operator=(const TNetnsPair &) = delete;

    // False with the failing command's output.
    bool Make(QString *AError)
    {
        for (const QString &ns : {Tool, FarA, FarB}) {
            if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), ns}, AError))
                return false;
            FMade << ns;
        }
        return Link(LinkA, FarA, QStringLiteral("10.77.1"), AError) &&
               Link(LinkB, FarB, QStringLiteral("10.77.2"), AError);
    }

    QString Tool, FarA, FarB, LinkA, LinkB;

private:
    bool Ip(const QStringList &AArgs, QString *AError)
    {
        QByteArray output;
        if (RunCommand(QStringLiteral("ip"), AArgs, &output) == 0)
            return true;
        *AError = QStringLiteral("ip %1: %2")
                      .arg(AArgs.join(QLatin1Char(' ')), QString::fromUtf8(output));
        return false;
    }
    // A veth pair: ANet.1 in the tool's namespace, ANet.2 in AFar.
    bool Link(const QString &AName, const QString &AFar, const QString &ANet, QString *AError)
    {
        const QString peer = AName + QLatin1Char('p');
        return Ip({QStringLiteral("link"), QStringLiteral("add"), AName, QStringLiteral("netns"),
                   Tool, QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                   QStringLiteral("name"), peer, QStringLiteral("netns"), AFar},
                  AError) &&
               Ip({QStringLiteral("-n"), Tool, QStringLiteral("addr"), QStringLiteral("add"),
                   ANet + QStringLiteral(".1/24"), QStringLiteral("dev"), AName},
                  AError) &&
               Ip({QStringLiteral("-n"), AFar, QStringLiteral("addr"), QStringLiteral("add"),
                   ANet + QStringLiteral(".2/24"), QStringLiteral("dev"), peer},
                  AError) &&
               Ip({QStringLiteral("-n"), Tool, QStringLiteral("link"), QStringLiteral("set"), AName,
                   QStringLiteral("up")},
                  AError) &&
               Ip({QStringLiteral("-n"), AFar, QStringLiteral("link"), QStringLiteral("set"), peer,
                   QStringLiteral("up")},
                  AError);
    }

    QStringList FMade;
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
        TNetnsPair net;
        QString error;
        if (!net.Make(&error))
            QSKIP(qPrintable(QStringLiteral("network namespaces not available: ") + error));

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
