#pragma once
// TUdpTrx: the network transceiver. Finds modules by broadcasting the search word from every
// local IPv4 address, registers those that answer, and exchanges AT commands with each module by
// unicast through the binding its answer arrived on.

#include "base/uAddressTargets.h"
#include "transport/uTRX.h"
#include "transport/uUdpSvr.h"

#include <QHash>
#include <vector>

class TUdpTrx : public TTrx
{
    Q_OBJECT
public:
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
    void Search() override;
    // Binds the search port as a search does (or rebinds when the addresses or the port
    // changed) without sending anything; a change of the active state is told as usual.
    bool BindSearchPort();
    TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit) override;

    // The server's read event: search answers go to the search path (also from a known peer:
    // a second module on one address, a module heard again through another binding), every
    // other text of a known peer to the reply path.
    void UdpSvrUDPRead(const QByteArray &ABytes, const TUdpBinding &ABinding);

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
};
