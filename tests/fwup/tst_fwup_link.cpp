// The upgrade server's side of the TFTP engine against hand-driven clients on loopback: one live
// transfer per module, and a grant the engine cannot serve ends like a failed transfer.

#include "TftpRig.h"
#include "fwup/uFwUpTftpLink.h"

#include <QtTest>

namespace {

struct TEnd
{
    TTftpPeerInfo Peer;
    bool Ok = false;
    QString Error;
};

// A link that grants every request AGrantPath and records what it reports.
struct TLinkRig
{
    explicit TLinkRig(const QString &AGrantPath)
    {
        Link.setDecider([AGrantPath](const TTftpPeerInfo &) {
            TFwUpGrant g;
            g.GrantAccess = true;
            g.FileName = AGrantPath;
            g.Offset = 4;
            return g;
        });
        Link.setOnFinished([this](const TTftpPeerInfo &APeer, bool AOk, const QString &AError) {
            Ends.push_back({APeer, AOk, AError});
        });
        Link.setOnStatus([this](const QString &AText) { Status << AText; });
    }
    void Ask(TRawClient &AClient)
    {
        Link.HandleRequest(BuildTftpRequest(toRrq, "fw.bin", "octet"),
                           QHostAddress(QHostAddress::LocalHost), AClient.Sock.localPort(),
                           QHostAddress(QHostAddress::LocalHost));
    }
    TFwUpTftpLink Link;
    std::vector<TEnd> Ends;
    QStringList Status;
};

} // namespace

class TstFwUpLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The module's first answer was lost and it asked again from a new port: the transfer it
    // abandoned gives up unseen, and only the live one reports its end.
    void newerRequestFromTheModuleReplacesTheOlder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fw.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(NoiseBytes(4 + 8 * 512, 9)) == 4 + 8 * 512);
        f.close();
        TLinkRig rig(path);
        TTftpTiming t;
        t.InitialRto = t.MinRto = TTftpMs(200);
        t.GiveUp = TTftpMs(400);
        rig.Link.SetTiming(t);
        TRawClient first, second;
        rig.Ask(first);
        QCOMPARE(first.Receive().Block(), quint16(1)); // and never acknowledged
        QVERIFY(rig.Link.IsTransferring(QStringLiteral("127.0.0.1")));
        rig.Ask(second);
        // Nine blocks, one every 100 ms: the live transfer outlasts the first one's give-up.
        for (quint16 b = 1; b <= 9; ++b) {
            TDatagram d;
            do
                d = second.Receive();
            while (d.Opcode() == toData && d.Block() < b);
            QCOMPARE(d.Block(), b);
            QTest::qWait(100);
            QVERIFY(rig.Ends.empty());
            second.Send(BuildTftpAck(b), d.Port);
        }
        QTRY_COMPARE(rig.Ends.size(), std::size_t(1));
        QVERIFY(rig.Ends[0].Ok);
        QCOMPARE(rig.Ends[0].Peer.PeerPort, second.Sock.localPort());
        QTest::qWait(100);
        QCOMPARE(rig.Ends.size(), std::size_t(1));
        QVERIFY(!rig.Link.IsTransferring(QStringLiteral("127.0.0.1")));
    }

    // Granted, then refused by the engine: the file went before it was opened.
    void grantTheEngineRefusesEndsWithFailure()
    {
        QTemporaryDir dir;
        TLinkRig rig(dir.filePath(QStringLiteral("gone.bin")));
        TRawClient c;
        rig.Ask(c);
        const TDatagram err = c.Receive();
        QCOMPARE(err.Opcode(), quint16(toError));
        QTRY_COMPARE(rig.Ends.size(), std::size_t(1));
        QVERIFY(!rig.Ends[0].Ok);
        QCOMPARE(rig.Ends[0].Error, QStringLiteral("File not found"));
        QCOMPARE(rig.Ends[0].Peer.PeerPort, c.Sock.localPort());
        QVERIFY(rig.Status.join(QLatin1Char('\n')).contains(QStringLiteral("File not found")));
        QVERIFY(!rig.Link.IsTransferring(QStringLiteral("127.0.0.1")));
    }
};

QTEST_GUILESS_MAIN(TstFwUpLink)
#include "tst_fwup_link.moc"
