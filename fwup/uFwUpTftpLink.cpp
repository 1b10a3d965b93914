/*
 * Follows each TFTP request by its engine ID and turns the engine's signals into callbacks that
 * carry the peer. A granted request waits in FGranted, moves to FTransfers when the engine starts
 * it, and leaves when it finishes, is replaced or is refused. Signals for an ID in neither map are
 * ignored, which is how late signals of a cancelled transfer are dropped.
 */
#include "fwup/uFwUpTftpLink.h"

#include "fwup/uTftpServer.h"

namespace {
// PeerOf cuts the name to this many characters, and the decider sees the cut name as well.
constexpr int CMaxLoggedName = 255;
}

TFwUpTftpLink::TFwUpTftpLink(QObject *AParent)
    : QObject(AParent), FEngine(std::make_unique<TTftpServer>())
{
    // Without a decider or a root the engine asks through readRequest and waits for Grant, so
    // its thread never blocks on ours.
    connect(FEngine.get(), &TTftpServer::readRequest, this, &TFwUpTftpLink::OnReadRequest);
    connect(FEngine.get(), &TTftpServer::transferStarted, this,
            [this](quint64 AId, const TTftpRequest &, qint64) {
                // Not granted any more: replaced before it began, and cancelled with it.
                const auto it = FGranted.find(AId);
                if (it == FGranted.end())
                    return;
                // The copy comes before the erase, because the iterator points into FGranted.
                FTransfers.insert(AId, *it);
                FGranted.erase(it);
            });
    connect(FEngine.get(), &TTftpServer::transferProgress, this,
            [this](quint64 AId, qint64 AiAcked, qint64 AiTotal) {
                const auto it = FTransfers.constFind(AId);
                if (it != FTransfers.constEnd() && FOnProgress)
                    FOnProgress(*it, AiAcked, AiTotal);
            });
    connect(FEngine.get(), &TTftpServer::transferFinished, this,
            [this](quint64 AId, bool AbOk, const QString &AsError) {
                // take gives an empty peer for an unknown ID, and PeerOf always sets PeerIP, so an
                // empty PeerIP means the transfer was dropped earlier. The entry is gone before
                // the callback runs, so IsTransferring no longer counts it there.
                const TTftpPeerInfo peer = FTransfers.take(AId);
                if (!peer.PeerIP.isEmpty() && FOnFinished)
                    FOnFinished(peer, AbOk, AsError);
            });
    connect(FEngine.get(), &TTftpServer::transferReplaced, this,
            [this](quint64 AId) { FTransfers.remove(AId); });
    // A request granted here that the engine could not serve after all (the file gone, no
    // descriptor left) ends its attempt like a failed transfer.
    connect(FEngine.get(), &TTftpServer::requestRefused, this,
            [this](quint64 AId, const TTftpRequest &, const QString &AsReason) {
                // Requests that OnReadRequest refused were not put in FGranted, so they end here
                // without a callback.
                const TTftpPeerInfo peer = FGranted.take(AId);
                if (peer.PeerIP.isEmpty())
                    return;
                if (FOnStatus)
                    FOnStatus(QStringLiteral("%1:%2 %3: %4")
                                  .arg(peer.PeerIP)
                                  .arg(peer.PeerPort)
                                  .arg(peer.FileName, AsReason));
                if (FOnFinished)
                    FOnFinished(peer, false, AsReason);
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
    // Going through the IPv4 value gives one dotted form, also for an IPv4-mapped IPv6 address.
    // IsTransferring and ReplaceOlderOf compare this text.
    peer.PeerIP = QHostAddress(ARequest.Peer.toIPv4Address()).toString();
    peer.PeerPort = ARequest.PeerPort;
    // Control characters would break up a log line, so each becomes a question mark: a, tab, b
    // gives a?b.
    QString name = ARequest.FileName.left(CMaxLoggedName);
    for (QChar &c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    peer.FileName = name;
    return peer;
}

bool TFwUpTftpLink::IsTransferring(const QString &AsIp) const
{
    const auto has = [&AsIp](const QHash<quint64, TTftpPeerInfo> &AMap) {
        for (const TTftpPeerInfo &peer : AMap)
            if (peer.PeerIP == AsIp)
                return true;
        return false;
    };
    // Granted requests count too, which closes the gap between the grant and the start of the
    // transfer.
    return has(FTransfers) || has(FGranted);
}

void TFwUpTftpLink::SetTiming(const TTftpTiming &ATiming)
{
    FEngine->SetTiming(ATiming);
}

void TFwUpTftpLink::HandleRequest(const QByteArray &ADatagram, const QHostAddress &APeer,
                                  quint16 APeerPort, const QHostAddress &ALocal)
{
    FEngine->HandleRequestDatagram(ADatagram, APeer, APeerPort, ALocal);
}

void TFwUpTftpLink::ReplaceOlderOf(const QString &AsIp)
{
    for (QHash<quint64, TTftpPeerInfo> *map : {&FGranted, &FTransfers}) {
        for (auto it = map->begin(); it != map->end();) {
            if (it->PeerIP != AsIp) {
                ++it;
                continue;
            }
            if (FOnStatus)
                FOnStatus(QStringLiteral("%1:%2 asked again from another port: its earlier "
                                         "transfer is dropped")
                              .arg(it->PeerIP)
                              .arg(it->PeerPort));
            // The key is read for Cancel before the entry is erased, and erase returns the next
            // valid position.
            FEngine->Cancel(it.key());
            it = map->erase(it);
        }
    }
}

void TFwUpTftpLink::OnReadRequest(quint64 AId, const TTftpRequest &ARequest)
{
    TTftpPeerInfo peer = PeerOf(ARequest);
    peer.TransferId = AId;
    // Older attempts go before the decision, so a decider that asks IsTransferring does not meet
    // the peer's own earlier request. They are dropped even if the new one is then refused.
    ReplaceOlderOf(peer.PeerIP);
    const TFwUpGrant grant = FDecide ? FDecide(peer) : TFwUpGrant{};
    if (grant.GrantAccess) {
        // The entry must be in FGranted before Grant, so that the engine's answer finds it.
        FGranted.insert(AId, peer);
        FEngine->Grant(AId, TTftpGrant::File(grant.FileName, grant.Offset));
    } else {
        FEngine->Grant(AId, TTftpGrant::Refuse(2, QStringLiteral("Access violation")));
    }
}
