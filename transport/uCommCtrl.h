#pragma once
// TCommCtrl: one serial port with the tool's fixed line configuration, its open/close/send log
// lines and the hand-over of received bursts; plus the small functions that list the PC's ports
// and convert the port settings between their names and values for the serial tool bar.

#include "transport/uTrxParams.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSerialPort;
class TBurstAssembler;
class TLogSink;
class TRichEditCtrl;

// Setting values as the tool bar and the stored settings number them:
// parity 0..4 = None, Odd, Even, Mark, Space; data bits 0..3 = 5..8; stop bits 0..2 = 1, 1.5, 2.
constexpr int CParityCount = 5;
constexpr int CByteSizeCount = 4;
constexpr int CStopBitsCount = 3;

// Names of the PC's serial ports (e.g. "ttyUSB0"), in the order the system lists them.
QStringList GetCommPortList();
// Refills AList from GetCommPortList; the index of AsCurrent in it, or -1.
int FillCommPortList(QStringList &AList, const QString &AsCurrent);
// Refill AList with every name in value order; the index of AValue, or of the default
// ("None", "_8", "_1") when AValue is out of range.
int FillParityList(QStringList &AList, int AValue);
int FillByteSizeList(QStringList &AList, int AValue);
int FillStopBitsList(QStringList &AList, int AValue);
// Names: "None".."Space", "_5".."_8", "_1", "_1_5", "_2"; empty for a value out of range.
QString ParityName(int AValue);
QString ByteSizeName(int AValue);
QString StopBitsName(int AValue);
// Values of exact names; -1 for any other text.
int StrToParity(const QString &AsName);
int StrToByteSize(const QString &AsName);
int StrToStopBits(const QString &AsName);
// "FC" is RTS/CTS, "FCR" XON/XOFF, anything else none.
TFcType StrToFcType(const QString &AsName);
// Gap in milliseconds that ends a received burst at a baud rate: 250 up to 1200 baud,
// 265 - 0.01223 * baud rounded up to 20000 baud, 100 above.
quint32 CalcReadIntervalTimeout(quint32 ABaudRate);

class TCommCtrl : public QObject
{
public:
    using TRcvDataHandler = std::function<void(TCommCtrl *ASender, const QByteArray &AData)>;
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
    TRcvDataHandler FOnMyRcvData;

    QString FsCommName;
    quint32 FiBaudRate = 9600;
    int FiParity = 0;
    int FiByteSize = 3;
    int FiStopBits = 0;
    TFcType FFcType = ftNone;
    quint32 FiReadIntervalTimeout = CDefReadIntervalTimeout;
};
