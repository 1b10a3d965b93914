#pragma once
// The upgrade server and the upgrade workflows meet through this subject/observer pair. The
// server knows no module; each observer decides which BOOTP request and which TFTP read
// request belong to its module. Every call of either interface happens on the UI thread.

#include "fwup/bootp.h"
#include "model/uBinding.h"

#include <QString>
#include <memory>

class TLogSink;
class TRichEditCtrl;

// The requester of a TFTP read request or the peer of a finished transfer.
struct TTftpPeerInfo
{
    QString PeerIP;
    quint16 PeerPort = 0;
    QString FileName; // as requested; only logged
    // The engine's number of the request and of the transfer it became: an upgrade follows
    // only the transfer it granted.
    quint64 TransferId = 0;
};

// What an observer hands the server for a read request it claims: the file to send from
// Offset on. The server opens the file itself for the transfer.
struct TFwUpGrant
{
    bool GrantAccess = false;
    QString FileName;
    qint64 Offset = 0;
};

class IObserver_FwUp
{
public:
    virtual ~IObserver_FwUp() = default;

    virtual void HandleBootpPkt(const TBootpPacket &ABootpPkt, const TUdpBinding &ABinding) = 0;
    virtual void HandleTftpTransferComplete(bool Success, const TTftpPeerInfo &PeerInfo) = 0;
    virtual void HandleReadFile(const TTftpPeerInfo &PeerInfo, TFwUpGrant &AGrant) = 0;
    // Blocks acknowledged so far of the transfer to PeerInfo.
    virtual void HandleTftpProgress(const TTftpPeerInfo &PeerInfo, qint64 AiBlocksAcked,
                                    qint64 AiBlocksTotal) = 0;
    virtual void ParamInit(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                           const QString &AsSvrIp, int AiBindingIndex) = 0;
    virtual bool StartUp(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                         const QString &AsSvrIp, int AiBindingIndex) = 0;
    virtual QString GetDevIp() const = 0;
    virtual bool bEnable() const = 0;
    virtual void setBEnable(bool AValue) = 0;
};

class ISubject_FwUp
{
public:
    virtual ~ISubject_FwUp() = default;

    // Adds the observer unless it is already registered.
    virtual void RegisterObserver(const std::shared_ptr<IObserver_FwUp> &AIObserver) = 0;
    // Removes it; when none is left the server stops (also when this one was not registered,
    // so that an attempt that never began releases the ports).
    virtual void UnregisterObserver(const std::shared_ptr<IObserver_FwUp> &AIObserver) = 0;
    // A registered observer (enabled or not) works on this device address.
    virtual bool ObserverDevIpExists(const QString &AsIp) const = 0;
    virtual void NotifyBootpPkt(const TBootpPacket &ABootpPkt, const TUdpBinding &ABinding) = 0;
    virtual void NotifyReadFile(const TTftpPeerInfo &PeerInfo, TFwUpGrant &AGrant) = 0;
    virtual void NotifyTftpTransferComplete(bool Success, const TTftpPeerInfo &PeerInfo) = 0;
    virtual void NotifyTftpProgress(const TTftpPeerInfo &PeerInfo, qint64 AiBlocksAcked,
                                    qint64 AiBlocksTotal) = 0;
    // The upgrade-mode datagram to AsDevIp port 9 through binding AiBindingIndex (every binding
    // when the index does not exist). Nothing for a MAC that is not 12 hexadecimal digits.
    virtual void TurnToUpMode(const QString &AsMac, const QString &AsDevIp, int AiBindingIndex) = 0;
    // Broadcasts ABuf to port 68 from port 67 through that binding (or every binding).
    virtual void RespondBootp(const QByteArray &ABuf, int AiBindingIndex) = 0;
    // A transfer to AsIp is granted or running: a new attempt for that module must wait.
    virtual bool TftpTransferRunning(const QString &AsIp) const = 0;
    virtual bool GetbServerActive() const = 0;
    virtual bool StopServer() = 0;
    virtual bool StartServer() = 0;
    // Replaces the server's log console by one on ARichEdit.
    virtual TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit) = 0;
};
