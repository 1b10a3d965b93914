// The pure parts of the upgrade: the BOOTP request check, the reply built from it, the
// upgrade-mode datagram, and how the server hands notifications to its observers.

#include "fwup/bootp.h"
#include "fwup/uFwUpSvr.h"

#include <QtTest>

namespace {

// Builds the request the parser must accept, with each field set at its fixed offset: operation,
// hardware type and address length in the first three bytes, transaction number at 4, hardware
// address at 28, and the tag at 44. The rest of the first 108 bytes stays zero, including the
// flags at 10.
QByteArray Request()
{
    QByteArray p(CBootpPacketSize, '\0');
    p[0] = 1;
    p[1] = 1;
    p[2] = 6;
    p.replace(4, 4, QByteArray::fromHex("12345678"));
    p.replace(28, 6, QByteArray::fromHex("02A5C0000001"));
    p.replace(44, 4, "VNT1");
    // The value follows the offset and starts again at 256, so a reply that moved or cleared these
    // bytes would differ from the request.
    for (int i = 108; i < CBootpPacketSize; ++i) // file name and vendor area are echoed
        p[i] = char(i);
    return p;
}

QByteArray With(QByteArray ABytes, int AiAt, const QByteArray &AValue)
{
    // ABytes is a copy, so the caller's packet stays as it was. As many bytes are replaced as
    // AValue holds, which keeps the length and leaves the changed field as the only reason for a
    // refusal.
    return ABytes.replace(AiAt, AValue.size(), AValue);
}

// Records what reaches it.
class TProbeObserver : public IObserver_FwUp
{
public:
    explicit TProbeObserver(QString AIp, bool AbEnable) : FIp(std::move(AIp)), FbEnable(AbEnable) {}
    int Bootp = 0;
    void HandleBootpPkt(const TBootpPacket &, const TUdpBinding &) override { ++Bootp; }
    void HandleTftpTransferComplete(bool, const TTftpPeerInfo &) override {}
    void HandleReadFile(const TTftpPeerInfo &APeer, TFwUpGrant &AGrant) override
    {
        // Sets the grant but never clears it, so a grant that is already true stays true whatever
        // this observer thinks of the peer.
        if (APeer.PeerIP == FIp)
            AGrant.GrantAccess = true;
    }
    void HandleTftpProgress(const TTftpPeerInfo &, qint64, qint64) override {}
    void ParamInit(const QString &, const QString &, const QString &, const QString &, int) override
    {
    }
    bool StartUp(const QString &, const QString &, const QString &, const QString &, int) override
    {
        return true;
    }
    QString GetDevIp() const override { return FIp; }
    bool bEnable() const override { return FbEnable; }
    void setBEnable(bool AValue) override { FbEnable = AValue; }

private:
    QString FIp;
    bool FbEnable;
};

} // namespace

class TstFwUpUnits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each refused row differs from the accepted packet in one respect, except the empty one. The
    // lengths 299 and 301 sit on either side of the required 300, so neither a short nor a padded
    // datagram may pass.
    void acceptsOnlyPlainRequests_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain request") << Request() << true;
        QTest::newRow("299 bytes") << Request().left(299) << false;
        QTest::newRow("301 bytes") << Request() + '\0' << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("a reply") << With(Request(), 0, "\x02") << false;
        QTest::newRow("not Ethernet") << With(Request(), 1, "\x06") << false;
        QTest::newRow("hardware address of 16") << With(Request(), 2, "\x10") << false;
        QTest::newRow("relayed") << With(Request(), 3, "\x01") << false;
        // The length is given because the second byte is NUL, and a plain string conversion would
        // stop before it.
        QTest::newRow("broadcast flag") << With(Request(), 10, QByteArray("\x80\x00", 2)) << false;
    }
    void acceptsOnlyPlainRequests()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        TBootpPacket pkt;
        QCOMPARE(ParseBootpRequest(datagram, pkt), accepted);
        // The fields are read only after a successful parse; the test asks nothing of pkt when the
        // datagram was refused.
        if (accepted) {
            QCOMPARE(BootpMacStr(pkt), QStringLiteral("02A5C0000001"));
            QCOMPARE(BootpFwTag(pkt), QByteArray("VNT1"));
        }
    }

    void replyChangesOpAndAddressesOnly()
    {
        TBootpPacket pkt;
        const QByteArray request = Request();
        QVERIFY(ParseBootpRequest(request, pkt));
        // The addresses go in as plain integers and must come out high byte first. The first one
        // fills two fields, at 12 and 16, and the second one the field at 20.
        const QByteArray reply = BuildBootpReply(pkt, 0x0A4E0102u, 0x0A4E0101u); // .2 and .1
        QCOMPARE(reply.size(), CBootpPacketSize);
        QCOMPARE(reply.left(1), QByteArray("\x02"));
        QCOMPARE(reply.mid(12, 12), QByteArray::fromHex("0A4E01020A4E01020A4E0101"));
        // Together with the checks of byte 0 and bytes 12 to 23, these two slices cover the whole
        // packet, so a change anywhere else fails.
        QCOMPARE(reply.mid(1, 11), request.mid(1, 11));
        QCOMPARE(reply.mid(24), request.mid(24));
    }

    void upgradeModeDatagram()
    {
        // Six AA bytes, then the hardware address four times: 6 + 4 * 6 = 30 bytes. An address of
        // five bytes gives an empty datagram instead of a malformed one.
        QCOMPARE(
            BuildUpModeDatagram(QByteArray::fromHex("001122AABBCC")),
            QByteArray::fromHex("AAAAAAAAAAAA001122AABBCC001122AABBCC001122AABBCC001122AABBCC"));
        QVERIFY(BuildUpModeDatagram(QByteArray::fromHex("001122AABB")).isEmpty());
    }

    void disabledObserversAreSkippedButStillCount()
    {
        TFwUpSvr svr;
        auto on = std::make_shared<TProbeObserver>(QStringLiteral("10.0.0.2"), true);
        auto off = std::make_shared<TProbeObserver>(QStringLiteral("10.0.0.3"), false);
        svr.RegisterObserver(on);
        svr.RegisterObserver(off);
        svr.RegisterObserver(on); // once only
        QCOMPARE(svr.ObserverCount(), 2);
        TBootpPacket pkt;
        QVERIFY(ParseBootpRequest(Request(), pkt));
        svr.NotifyBootpPkt(pkt, TUdpBinding{});
        QCOMPARE(on->Bootp, 1);
        QCOMPARE(off->Bootp, 0);
        // The lookup by device address also finds the disabled observer, though it receives no
        // notification.
        QVERIFY(svr.ObserverDevIpExists(QStringLiteral("10.0.0.3")));
        QVERIFY(!svr.ObserverDevIpExists(QStringLiteral("10.0.0.4")));
        TFwUpGrant grant;
        // Both calls share one grant. It has to be still false after the first, or the second
        // check would prove nothing.
        svr.NotifyReadFile(TTftpPeerInfo{QStringLiteral("10.0.0.3"), 1000, {}}, grant);
        QVERIFY(!grant.GrantAccess); // the only one that would claim it takes no notifications
        svr.NotifyReadFile(TTftpPeerInfo{QStringLiteral("10.0.0.2"), 1000, {}}, grant);
        QVERIFY(grant.GrantAccess);
        svr.UnregisterObserver(on);
        svr.UnregisterObserver(off);
    }
};

// Needs no GUI application object. The .moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstFwUpUnits)
#include "tst_fwup_units.moc"
