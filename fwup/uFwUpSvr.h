#pragma once
// TFwUpSvr: the network side of the Ethernet upgrade. Port 9 sends the upgrade-mode datagram,
// port 67 hears the modules' BOOTP requests and broadcasts the replies, port 69 takes TFTP
// read requests and hands them to the TFTP engine, whose transfers run on its own thread. One
// socket per port on the wildcard address; a binding index is the position of a local address
// in GetLocalIpList, as in the network transceiver, and picks the interface and source address
// a datagram leaves from. Knows no module: the observers decide. Lives on the UI thread, and so
// do all its notifications.

#include "fwup/uObservers.h"
#include "fwup/uTftpTransfer.h"
#include "log/uRichEditCtrl.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TPktInfoSocket;
struct TPktInfoDatagram;
class TFwUpTftpLink;

class TFwUpSvr : public QObject, public ISubject_FwUp
{
    Q_OBJECT
public:
    // The well-known ports; tests on unprivileged ports may replace them.
    struct TPorts
    {
        quint16 UpMode = 9;
        quint16 BootpServer = 67;
        quint16 BootpClient = 68;
        quint16 Tftp = 69;
    };
    using TAddressSource = std::function<int(QStringList &AList)>;

    explicit TFwUpSvr(QObject *AParent = nullptr);
    ~TFwUpSvr() override;

    void setPorts(const TPorts &APorts) { FPorts = APorts; }
    const TPorts &Ports() const { return FPorts; }
    // GetLocalIpList unless replaced.
    void setAddressSource(TAddressSource ASource) { FAddressSource = std::move(ASource); }

    TRichEditCtrl *LogCtrl() const { return FLogCtrl.get(); }
    // Resend and give-up times of TFTP transfers started from now on.
    void setTftpTiming(const TTftpTiming &ATiming);

    // ISubject_FwUp
    void RegisterObserver(const std::shared_ptr<IObserver_FwUp> &AIObserver) override;
    void UnregisterObserver(const std::shared_ptr<IObserver_FwUp> &AIObserver) override;
    bool ObserverDevIpExists(const QString &AsIp) const override;
    void NotifyBootpPkt(const TBootpPacket &ABootpPkt, const TUdpBinding &ABinding) override;
    void NotifyReadFile(const TTftpPeerInfo &PeerInfo, TFwUpGrant &AGrant) override;
    void NotifyTftpTransferComplete(bool Success, const TTftpPeerInfo &PeerInfo) override;
    void NotifyTftpProgress(const TTftpPeerInfo &PeerInfo, qint64 AiBlocksAcked,
                            qint64 AiBlocksTotal) override;
    void TurnToUpMode(const QString &AsMac, const QString &AsDevIp, int AiBindingIndex) override;
    void RespondBootp(const QByteArray &ABuf, int AiBindingIndex) override;
    bool TftpTransferRunning(const QString &AsIp) const override;
    bool GetbServerActive() const override;
    bool StopServer() override;
    bool StartServer() override;
    TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit) override;

    int ObserverCount() const { return int(FObservers.size()); }
    // The local addresses the binding indexes stand for, as of the last start.
    QStringList IpList() const { return FIpLst; }

    // Re-reads the local addresses; true (and the table replaced) when they differ from the
    // last ones. An empty new list keeps the old table.
    bool IsIpChanged();
    // False, with a warning naming the process and its path, when another process holds
    // UDP port AiPort.
    bool IsPortFree(quint16 AiPort);

    void DoLog(const QString &AsMsg, TeLineType ALineType, const QString &AsWhois,
               THexAscType AHat);

Q_SIGNALS:
    void serverStarted();
    void serverStopped();

private:
    enum TEndpoint
    {
        epUpMode,
        epBootp,
        epTftp,
        epCount
    };
    bool OpenEndpoint(TEndpoint AEndpoint);
    quint16 PortOf(TEndpoint AEndpoint) const;
    // Through binding AiBindingIndex when it exists, else through every binding; with no
    // binding at all the routing table chooses.
    void SendBufTo(TEndpoint AEndpoint, quint32 ADestIp, quint16 ADestPort,
                   const QByteArray &ABuffer, int AiBindingIndex);
    void BindingSendBufTo(TEndpoint AEndpoint, int AiBindingIndex, quint32 ADestIp,
                          quint16 ADestPort, const QByteArray &ABuffer);
    int BindingIndexOf(const TPktInfoDatagram &ADgram) const;
    TUdpBinding BindingOf(TEndpoint AEndpoint, const TPktInfoDatagram &ADgram) const;
    void OnBootpDatagram(const TPktInfoDatagram &ADgram);
    void OnTftpDatagram(const TPktInfoDatagram &ADgram);
    void LogReceived(TEndpoint AEndpoint, const TPktInfoDatagram &ADgram);
    // Observers that take notifications now, in registration order.
    std::vector<std::shared_ptr<IObserver_FwUp>> EnabledObservers() const;

    TPorts FPorts;
    TAddressSource FAddressSource;
    std::unique_ptr<TRichEditCtrl> FLogCtrl;
    QStringList FIpLst;
    std::vector<int> FIfIndexes; // interface of each address in FIpLst
    std::vector<std::shared_ptr<IObserver_FwUp>> FObservers;
    std::unique_ptr<TPktInfoSocket> FSockets[epCount];
    std::unique_ptr<TFwUpTftpLink> FTftp;
};
