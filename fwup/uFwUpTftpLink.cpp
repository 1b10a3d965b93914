#include "fwup/uFwUpTftpLink.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <map>
#include <memory>

// Interim engine until the shared TFTP server is linked in: lock-step RFC 1350 read transfers
// of 512-byte blocks on the UI thread, one socket per transfer.
namespace {

constexpr int CBlock = 512;
constexpr int CRetryMs = 1000;
constexpr int CMaxRetries = 8;

QByteArray ErrorPacket(quint16 ACode, const QByteArray &AText)
{
    QByteArray p(4, 0);
    qToBigEndian<quint16>(5, p.data());
    qToBigEndian<quint16>(ACode, p.data() + 2);
    return p + AText + '\0';
}

} // namespace

struct TFwUpTftpLink::TImpl
{
    struct TTransfer
    {
        TTftpPeerInfo Peer;
        QHostAddress PeerAddr;
        std::unique_ptr<QUdpSocket> Sock;
        std::unique_ptr<QTimer> Timer;
        QByteArray Data;
        qint64 Blocks = 0;
        qint64 Next = 1; // block being sent, 1-based, unwrapped
        int Retries = 0;
    };
    std::map<int, TTransfer> Transfers;
    int NextId = 1;
};

TFwUpTftpLink::TFwUpTftpLink(QObject *AParent) : QObject(AParent), FImpl(new TImpl) {}

TFwUpTftpLink::~TFwUpTftpLink()
{
    delete FImpl;
}

void TFwUpTftpLink::HandleRequest(const QByteArray &ADatagram, const QHostAddress &APeer,
                                  quint16 APeerPort, const QHostAddress &ALocal)
{
    auto reply = [&](QUdpSocket &ASock, const QByteArray &APacket) {
        ASock.writeDatagram(APacket, APeer, APeerPort);
    };
    QUdpSocket refuser;
    refuser.bind(ALocal, 0);
    if (ADatagram.size() < 4) {
        reply(refuser, ErrorPacket(4, "malformed request"));
        return;
    }
    const quint16 op = qFromBigEndian<quint16>(ADatagram.constData());
    if (op == 2) {
        reply(refuser, ErrorPacket(2, "read only"));
        return;
    }
    const int nul = ADatagram.indexOf('\0', 2);
    if (op != 1 || nul < 0) {
        reply(refuser, ErrorPacket(4, "malformed request"));
        return;
    }
    TTftpPeerInfo peer{APeer.toString(), APeerPort, QString::fromLatin1(ADatagram.mid(2, nul - 2))};
    const TFwUpGrant grant = FDecide ? FDecide(peer) : TFwUpGrant{};
    QFile file(grant.FileName);
    if (!grant.GrantAccess || !file.open(QIODevice::ReadOnly) || !file.seek(grant.Offset)) {
        reply(refuser, ErrorPacket(2, "access violation"));
        return;
    }
    const int id = FImpl->NextId++;
    TImpl::TTransfer &t = FImpl->Transfers[id];
    t.Peer = peer;
    t.PeerAddr = APeer;
    t.Data = file.readAll();
    t.Blocks = t.Data.size() / CBlock + 1;
    t.Sock = std::make_unique<QUdpSocket>();
    t.Sock->bind(ALocal, 0);
    t.Timer = std::make_unique<QTimer>();
    t.Timer->setInterval(CRetryMs);

    auto finish = [this, id](bool AbOk, const QString &AsError) {
        auto it = FImpl->Transfers.find(id);
        if (it == FImpl->Transfers.end())
            return;
        const TTftpPeerInfo p = it->second.Peer;
        it->second.Timer->stop();
        it->second.Sock->close();
        QTimer::singleShot(0, this, [this, id] { FImpl->Transfers.erase(id); });
        if (FOnFinished)
            FOnFinished(p, AbOk, AsError);
    };
    auto sendBlock = [this, id] {
        TImpl::TTransfer &x = FImpl->Transfers.at(id);
        QByteArray p(4, 0);
        qToBigEndian<quint16>(3, p.data());
        qToBigEndian<quint16>(quint16(x.Next & 0xFFFF), p.data() + 2);
        p += x.Data.mid(int((x.Next - 1) * CBlock), CBlock);
        x.Sock->writeDatagram(p, x.PeerAddr, x.Peer.PeerPort);
        x.Timer->start();
    };
    QObject::connect(t.Timer.get(), &QTimer::timeout, this, [this, id, sendBlock, finish] {
        TImpl::TTransfer &x = FImpl->Transfers.at(id);
        if (++x.Retries > CMaxRetries)
            finish(false,
                   QStringLiteral("%1:%2 no answer").arg(x.Peer.PeerIP).arg(x.Peer.PeerPort));
        else
            sendBlock();
    });
    QObject::connect(t.Sock.get(), &QUdpSocket::readyRead, this, [this, id, sendBlock, finish] {
        auto it = FImpl->Transfers.find(id);
        if (it == FImpl->Transfers.end())
            return;
        TImpl::TTransfer &x = it->second;
        while (x.Sock->hasPendingDatagrams()) {
            const QNetworkDatagram d = x.Sock->receiveDatagram();
            const QByteArray b = d.data();
            if (d.senderPort() != x.Peer.PeerPort || b.size() < 4)
                continue;
            const quint16 code = qFromBigEndian<quint16>(b.constData());
            if (code == 5) {
                finish(false, QStringLiteral("peer error"));
                return;
            }
            if (code != 4 || qFromBigEndian<quint16>(b.constData() + 2) != quint16(x.Next & 0xFFFF))
                continue;
            if (FOnProgress)
                FOnProgress(x.Peer, x.Next, x.Blocks);
            if (x.Next == x.Blocks) {
                finish(true, QString());
                return;
            }
            ++x.Next;
            x.Retries = 0;
            sendBlock();
        }
    });
    sendBlock();
}
