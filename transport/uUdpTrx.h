#pragma once
// TUdpTrx: the network transceiver. Finds modules by broadcasting the search word from every
// local IPv4 address, registers those that answer, and exchanges AT commands with each module by
// unicast through the binding its answer arrived on.

#include "transport/uTRX.h"
#include "transport/uUdpSvr.h"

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
    TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit) override;

    // The server's read event: known peers go to the reply path, others to the search path.
    void UdpSvrUDPRead(const QByteArray &ABytes, const TUdpBinding &ABinding);

protected:
    TWireCodec WireCodec() const override { return TWireCodec::Ascii; }
    void LogWarning(const QString &AsMsg) override;
    void DoSendStr(TDevice *ADev, const QString &AsStr) override;

private:
    TUdpSvr *FUdpSvr; // child of this object
    TDevice *FCurrentDev = nullptr;
    quint64 FiCurrentDevClearCount = 0; // the registry's ClearCount when it was set
    QString FsSearchWord;
    quint16 FiSearchPort = 0;
};
