#pragma once
// The upgrade server's side of the TFTP engine: hands it the read requests that reach port 69,
// asks the server on the UI thread which file a request gets (the request waits for that
// answer; the engine's thread never waits for ours), and reports progress and the end of each
// transfer on the UI thread with the peer it belongs to.

#include "fwup/uObservers.h"
#include "fwup/uTftpTransfer.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <memory>

class TTftpServer;
struct TTftpRequest;

class TFwUpTftpLink : public QObject
{
    Q_OBJECT
public:
    using TDecide = std::function<TFwUpGrant(const TTftpPeerInfo &)>;
    using TFinished =
        std::function<void(const TTftpPeerInfo &, bool ASuccess, const QString &AsError)>;
    using TProgress = std::function<void(const TTftpPeerInfo &, qint64, qint64)>;
    using TStatus = std::function<void(const QString &)>;

    explicit TFwUpTftpLink(QObject *AParent = nullptr);
    ~TFwUpTftpLink() override;

    void setDecider(TDecide ADecide) { FDecide = std::move(ADecide); }
    void setOnFinished(TFinished AEvent) { FOnFinished = std::move(AEvent); }
    void setOnProgress(TProgress AEvent) { FOnProgress = std::move(AEvent); }
    // The engine's remarks (malformed or refused requests, foreign datagrams).
    void setOnStatus(TStatus AEvent) { FOnStatus = std::move(AEvent); }

    // One datagram that reached port 69 from APeer, addressed to ALocal.
    void HandleRequest(const QByteArray &ADatagram, const QHostAddress &APeer, quint16 APeerPort,
                       const QHostAddress &ALocal);

    // The requester as the observers see it; control characters of the file name are masked.
    static TTftpPeerInfo PeerOf(const TTftpRequest &ARequest);

    // A transfer to AsIp is granted or running.
    bool IsTransferring(const QString &AsIp) const;
    void SetTiming(const TTftpTiming &ATiming);

private:
    void OnReadRequest(quint64 AId, const TTftpRequest &ARequest);
    // A module has one live transfer: a new request from its address ends the older one, whose
    // end then decides nothing.
    void ReplaceOlderOf(const QString &AsIp);

    TDecide FDecide;
    TFinished FOnFinished;
    TProgress FOnProgress;
    TStatus FOnStatus;
    std::unique_ptr<TTftpServer> FEngine;
    QHash<quint64, TTftpPeerInfo> FGranted;   // granted, not started yet, by the engine's id
    QHash<quint64, TTftpPeerInfo> FTransfers; // running transfers by the engine's id
};
