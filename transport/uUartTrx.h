#pragma once
// TUartTrx: the serial transceiver. One module on one serial port: no search, no addressing. Its
// registry holds one implicit, selected device, and every burst received on the port is that
// device's reply.

#include "base/uResStr.h"
#include "transport/uCommCtrl.h"
#include "transport/uTRX.h"

#include <chrono>

VANTA_RESSTR(resUartEffectDevsHint, "After modify, please reboot to take effect.")

class TUartTrx : public TTrx
{
    Q_OBJECT
public:
    // A module needs this long to answer one line; the next send waits for it.
    static constexpr std::chrono::milliseconds CAfterSendWait{200};

    explicit TUartTrx(QObject *AOwner = nullptr, const TTrxSettings &ASettings = {});
    ~TUartTrx() override;

    TCommCtrl *Comm() const { return FComm; }

    // The registry's first device; a new selected one when the registry was cleared.
    TDevice *GetCurrentDev() override;
    void SetCurrentDev(TDevice *) override {}
    QString GetDevsCaption() override;
    // TrOpenCom: baud rate, data bits, stop bits, flow control and the read interval time-out
    // apply at once to an open port; port name and parity at the next open. Other records are
    // ignored.
    void SetTrxParam(const TTrxParam &AParam) override;
    bool GetIsActive() override;
    bool SetIsActive(bool AbActive) override;
    void Search() override {}
    // With debug mode on at this call, traffic is logged as hexadecimal bytes and as text.
    TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit) override;
    void RegisterOnNewDev(TNewDevEvent) override {} // nothing is ever found on a serial line

protected:
    // Sends the text as 8-bit text; after a successful send waits CAfterSendWait while the
    // event loop goes on (replies are parsed meanwhile).
    // The system's 8-bit encoding, as the serial tool always sent.
    TWireCodec WireCodec() const override { return TWireCodec::System; }
    void LogWarning(const QString &AsMsg) override;
    void DoSendStr(TDevice *ADev, const QString &AsStr) override;

private:
    void CommMyRcvData(TCommCtrl *ASender, const QByteArray &AData);

    TCommCtrl *FComm; // child of this object
};
