#include "fwup/uFwUpTftpLink.h"

#include "fwup/uTftpServer.h"

namespace {
constexpr int CMaxLoggedName = 255;
}

TFwUpTftpLink::TFwUpTftpLink(QObject *AParent)
    : QObject(AParent), FEngine(std::make_unique<TTftpServer>())
{
    // Without a decider or a root the engine asks through readRequest and waits for Grant, so
    // its thread never blocks on ours.
    connect(FEngine.get(), &TTftpServer::readRequest, this, &TFwUpTftpLink::OnReadRequest);
    connect(FEngine.get(), &TTftpServer::transferStarted, this,
            [this](quint64 AId, const TTftpRequest &ARequest, qint64) {
                FTransfers.insert(AId, PeerOf(ARequest));
            });
    connect(FEngine.get(), &TTftpServer::transferProgress, this,
            [this](quint64 AId, qint64 AiAcked, qint64 AiTotal) {
                const auto it = FTransfers.constFind(AId);
                if (it != FTransfers.constEnd() && FOnProgress)
                    FOnProgress(*it, AiAcked, AiTotal);
            });
    connect(FEngine.get(), &TTftpServer::transferFinished, this,
            [this](quint64 AId, bool AbOk, const QString &AsError) {
                const TTftpPeerInfo peer = FTransfers.take(AId);
                if (!peer.PeerIP.isEmpty() && FOnFinished)
                    FOnFinished(peer, AbOk, AsError);
            });
    connect(FEngine.get(), &TTftpServer::logMessage, this, [this](const QString &AsText) {
        if (FOnStatus)
            FOnStatus(AsText);
    });
}

TFwUpTftpLink::~TFwUpTftpLink() = default;

TTftpPeerInfo TFwUpTftpLink::PeerOf(const TTftpRequest &ARequest)
{
    TTftpPeerInfo peer;
    peer.PeerIP = QHostAddress(ARequest.Peer.toIPv4Address()).toString();
    peer.PeerPort = ARequest.PeerPort;
    QString name = ARequest.FileName.left(CMaxLoggedName);
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    peer.FileName = name;
    return peer;
}

void TFwUpTftpLink::HandleRequest(const QByteArray &ADatagram, const QHostAddress &APeer,
                                  quint16 APeerPort, const QHostAddress &ALocal)
{
    FEngine->HandleRequestDatagram(ADatagram, APeer, APeerPort, ALocal);
}

void TFwUpTftpLink::OnReadRequest(quint64 AId, const TTftpRequest &ARequest)
{
    const TFwUpGrant grant = FDecide ? FDecide(PeerOf(ARequest)) : TFwUpGrant{};
    if (grant.GrantAccess)
        FEngine->Grant(AId, TTftpGrant::File(grant.FileName, grant.Offset));
    else
        FEngine->Grant(AId, TTftpGrant::Refuse(2, QStringLiteral("Access violation")));
}
