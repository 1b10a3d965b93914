#pragma once
// TUdpTrx: the network transceiver. Finds modules by broadcasting the search word from every
// local IPv4 address, registers those that answer, and exchanges AT commands with each module by
// unicast through the binding its answer arrived on.

#include "base/uAddressTargets.h"
#include "transport/uTRX.h"
#include "transport/uUdpSvr.h"

#include <QHash>
#include <chrono>
#include <vector>

class QTimer;

class TUdpTrx : public TTrx
{
    Q_OBJECT
public:
    // How long a search round stays open after the search went out: answers in it decide who
    // owns an address; modules not heard by its end are marked stale.
    static constexpr std::chrono::milliseconds CDefSearchRound{2000};

    explicit TUdpTrx(QObject *AOwner = nullptr, const TTrxSettings &ASettings = {});
    ~TUdpTrx() override;

    TUdpSvr *UdpSvr() const { return FUdpSvr; }
    const QString &sSearchWord() const { return FsSearchWord; }
    // Also replaces the search parser.
    void setSSearchWord(const QString &AsWord);
    quint16 iSearchPort() const { return FiSearchPort; }
    void setISearchPort(quint16 AiPort) { FiSearchPort = AiPort; }

    // Null once the registry was cleared after the device was set.
    TDevice *GetCurrentDev() override;
    void SetCurrentDev(TDevice *ADev) override;
    void SetDebugMode(bool AbOn) override;
    QString GetDevsCaption() override;
    void SetTrxParam(const TTrxParam &AParam) override;
    bool GetIsActive() override;
    // True binds on the search port (as a search does, without broadcasting); false closes.
    bool SetIsActive(bool AbActive) override;
    // Begins a search round (TDevices::BeginRound) and broadcasts the search word; the round
    // ends after SearchRoundLength(), or earlier by EndSearchRound.
    void Search() override;
    std::chrono::milliseconds SearchRoundLength() const { return FSearchRound; }
    void setSearchRoundLength(std::chrono::milliseconds ALength) { FSearchRound = ALength; }
    // A sweep runs longer than a round: the round stays open until someone ends it.
    void HoldSearchRound();
    // Binds the search port as a search does (or rebinds when the addresses or the port
    // changed) without sending anything; a change of the active state is told as usual.
    bool BindSearchPort();
    TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit) override;

    // The server's read event: search answers go to the search path (also from a known peer:
    // a second module on one address, a module heard again through another binding), every
    // other text to the reply path of the device that was last sent something at that address
    // and port; a text from an address nothing was sent to reaches no device.
    void UdpSvrUDPRead(const QByteArray &ABytes, const TUdpBinding &ABinding);
    // The device a text from that peer answers (see UdpSvrUDPRead), or nullptr.
    TDevice *DevOfReply(const TUdpBinding &ABinding);
    // Bytes as they are to the device, through the binding its answer came on, unless the
    // registry says its address is shared or taken (then logged, nothing sent, false).
    bool SendBytesToDev(TDevice *ADev, const QByteArray &ABytes);

    // Ranges a sweep went to: a module answering from one of them gets that range's text as
    // its Subnet. Kept until ClearSweptRanges; answers from elsewhere get the local network of
    // the binding they arrived on.
    void AddSweptRanges(const TAddressTargets &ATargets);
    void ClearSweptRanges() { FSwept.clear(); }
    // The text Subnet() gets for an answer from AsPeerIp through the binding on AsLocalIp.
    QString SubnetOf(const QString &AsPeerIp, const QString &AsLocalIp) const;

protected:
    TWireCodec WireCodec() const override { return TWireCodec::Ascii; }
    QString SubnetFor(const TUdpBinding &ABinding) const override;
    void LogWarning(const QString &AsMsg) override;
    void DoSendStr(TDevice *ADev, const QString &AsStr) override;

private:
    // The binding commands to ADev take: its recorded index while that binding is still on the
    // same address, else the binding on that address, else -1 (every binding).
    int BindingOf(const TDevice *ADev) const;
    // Checks the address and notes ADev as the one its replies belong to; false: not to send.
    bool ClaimAddress(TDevice *ADev);

    TUdpSvr *FUdpSvr; // child of this object
    TDevice *FCurrentDev = nullptr;
    quint64 FiCurrentDevClearCount = 0; // the registry's ClearCount when it was set
    QString FsSearchWord;
    quint16 FiSearchPort = 0;
    std::vector<TAddressTargets> FSwept;
    // A local address's network, as answers arriving there are told.
    struct TLocalNet
    {
        int iPrefix = -1; // -1: no IPv4 network known for the address
        quint32 Mask = 0;
        quint32 Network = 0;
        QString sText; // "192.168.1.0/24"
    };
    const TLocalNet &LocalNetOf(const QString &AsLocalIp) const;
    mutable QHash<QString, TLocalNet> FLocalNets; // by local address
    QTimer *FRoundTimer;                      // child of this object
    std::chrono::milliseconds FSearchRound = CDefSearchRound;
    // "ip|port" -> the device last sent something there, for the registry's ClearCount below.
    QHash<QString, TDevice *> FInFlight;
    quint64 FiInFlightClearCount = 0;
};
