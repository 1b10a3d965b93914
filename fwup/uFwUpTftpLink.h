#pragma once
// The upgrade server's side of the TFTP engine: hands it the read requests that reach port 69,
// asks the server (on the UI thread, waiting for the answer) which file a request gets, and
// reports progress and the end of each transfer on the UI thread with the peer it belongs to.

#include "fwup/uObservers.h"

#include <QHostAddress>
#include <QObject>
#include <functional>

class TFwUpTftpLink : public QObject
{
    Q_OBJECT
public:
    using TDecide = std::function<TFwUpGrant(const TTftpPeerInfo &)>;
    using TFinished =
        std::function<void(const TTftpPeerInfo &, bool ASuccess, const QString &AsError)>;
    using TProgress = std::function<void(const TTftpPeerInfo &, qint64, qint64)>;

    explicit TFwUpTftpLink(QObject *AParent = nullptr);
    ~TFwUpTftpLink() override;

    void setDecider(TDecide ADecide) { FDecide = std::move(ADecide); }
    void setOnFinished(TFinished AEvent) { FOnFinished = std::move(AEvent); }
    void setOnProgress(TProgress AEvent) { FOnProgress = std::move(AEvent); }

    // One datagram that reached port 69 from APeer, addressed to ALocal.
    void HandleRequest(const QByteArray &ADatagram, const QHostAddress &APeer, quint16 APeerPort,
                       const QHostAddress &ALocal);

private:
    struct TImpl;
    TDecide FDecide;
    TFinished FOnFinished;
    TProgress FOnProgress;
    TImpl *FImpl = nullptr;
};
