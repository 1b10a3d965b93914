#pragma once
// TCommCtrl: one serial port with the tool's fixed line configuration, its open/close/send log
// lines and the hand-over of received bursts. The names of the port settings for the serial tool
// bar are in uCommNames.h.

#include "log/uLogMask.h"
#include "transport/uCommNames.h"
#include "transport/uTrxParams.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;
class TBurstAssembler;
class TLogSink;
class TRichEditCtrl;

// Gap in milliseconds that ends a received burst at a baud rate: 250 up to 1200 baud,
// 265 - 0.01223 * baud rounded up to 20000 baud, 100 above.
quint32 CalcReadIntervalTimeout(quint32 ABaudRate);

class TCommCtrl : public QObject
{
public:
    using TRcvDataHandler = std::function<void(TCommCtrl *ASender, const QByteArray &AData)>;
    using TOpenStatusHandler = std::function<void(bool AbOpen)>;
    static constexpr int CMaxSendBytes = 65535;
    static constexpr quint32 CDefReadIntervalTimeout = 20;

    explicit TCommCtrl(QObject *AOwner = nullptr);
    ~TCommCtrl() override;

    bool OpenStatus() const { return FOpenStatus; }
    TRichEditCtrl *LogCtrl() const { return FLogCtrl.get(); }
    // Replaces the console by a new one on ARichEdit (traffic as text, no head date).
    TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit);
    const TRcvDataHandler &OnMyRcvData() const { return FOnMyRcvData; }
    void setOnMyRcvData(TRcvDataHandler AHandler) { FOnMyRcvData = std::move(AHandler); }
    // Every change of OpenStatus, also the close after the port vanished.
    void setOnOpenStatusChanged(TOpenStatusHandler AHandler)
    {
        FOnOpenStatusChanged = std::move(AHandler);
    }

    // Opens with the current settings; the read interval time-out follows the baud rate.
    // Never throws: any failure leaves the port closed and logs "<port> Open Failure ".
    bool Open();
    // Always true.
    bool Close();
    // False (and "Send failure !") when the port is closed, ABytes is empty or longer than
    // CMaxSendBytes, or the port refuses the bytes.
    bool SendPbuf(const QByteArray &ABytes);
    bool SendStr(const QByteArray &psSendStr) { return SendPbuf(psSendStr); }

    // Settings. Port name and parity apply at the next Open; the others at once when open.
    QString CommName() const { return FsCommName; }
    void setCommName(const QString &AsName) { FsCommName = AsName; }
    quint32 BaudRate() const { return FiBaudRate; }
    void setBaudRate(quint32 AiBaud);
    int Parity() const { return FiParity; }
    void setParity(int AiParity) { FiParity = AiParity; }
    int ByteSize() const { return FiByteSize; }
    void setByteSize(int AiByteSize);
    int StopBits() const { return FiStopBits; }
    void setStopBits(int AiStopBits);
    TFcType FcType() const { return FFcType; }
    void setFcType(TFcType AType);
    quint32 ReadIntervalTimeout() const { return FiReadIntervalTimeout; }
    void setReadIntervalTimeout(quint32 AiMs);

    // The port itself, for inspection (flow control, modem lines).
    const QSerialPort *Port() const { return FPort; }

private:
    bool openPort();
    bool applyLineSettings();
    void applyFlowControl();
    void warnSetting(const char *AsWhat);
    void onReadyRead();
    void onPortError(int AError);
    void CommReceiveData(const QByteArray &ABurst);
    void logData(bool AbTx, const QByteArray &ABytes);

    QSerialPort *FPort;          // child of this object
    TBurstAssembler *FAssembler; // child of this object
    bool FOpenStatus = false;
    bool FbLost = false; // the port failed while open; the close is on its way
    QString FsOpenError; // why the last Open failed
    std::unique_ptr<TRichEditCtrl> FLogCtrl;
    TSecretMask FMask; // the one peer: the module on the line
    TRcvDataHandler FOnMyRcvData;
    TOpenStatusHandler FOnOpenStatusChanged;

    QString FsCommName;
    quint32 FiBaudRate = 9600;
    int FiParity = 0;
    int FiByteSize = 3;
    int FiStopBits = 0;
    TFcType FFcType = ftNone;
    quint32 FiReadIntervalTimeout = CDefReadIntervalTimeout;
};
