#include "transport/uCommCtrl.h"

#include "transport/uRxLineType.h"
#include "base/uPublic.h"
#include "base/uTextEscape.h"
#include "base/uWireText.h"
#include "log/uLogMask.h"
#include "log/uRichEditCtrl.h"
#include "transport/uBurstAssembler.h"

#include <QSerialPort>
#include <chrono>

namespace {

QSerialPort::Parity ToQtParity(int AValue)
{
    switch (AValue) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::DataBits ToQtDataBits(int AValue)
{
    switch (AValue) {
    case 0:
        return QSerialPort::Data5;
    case 1:
        return QSerialPort::Data6;
    case 2:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

QSerialPort::StopBits ToQtStopBits(int AValue)
{
    switch (AValue) {
    case 1:
        return QSerialPort::OneAndHalfStop;
    case 2:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

} // namespace

quint32 CalcReadIntervalTimeout(quint32 ABaudRate)
{
    if (ABaudRate > 20000)
        return 100;
    if (ABaudRate <= 1200)
        return 250;
    // 265 - 0.01223 * B, rounded up, in whole numbers so that no float rounding moves a step.
    const qint64 scaled = 26500000 - qint64(1223) * ABaudRate; // times 100000, positive here
    return quint32((scaled + 99999) / 100000);
}

// ---------------------------------------------------------------------------------------------

TCommCtrl::TCommCtrl(QObject *AOwner)
    : QObject(AOwner), FPort(new QSerialPort(this)), FAssembler(new TBurstAssembler(this))
{
    FAssembler->setInterval(std::chrono::milliseconds(FiReadIntervalTimeout));
    FAssembler->setOnBurst([this](const QByteArray &ABurst) { CommReceiveData(ABurst); });
    connect(FPort, &QSerialPort::readyRead, this, &TCommCtrl::onReadyRead);
    connect(FPort, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError AError) { onPortError(int(AError)); });
}

TCommCtrl::~TCommCtrl()
{
    // No log lines and no hand-over from here: the console's users may be gone already.
    FAssembler->Clear();
    if (FPort->isOpen())
        FPort->close();
}

TRichEditCtrl *TCommCtrl::CreatLogCtrl(TLogSink *ARichEdit)
{
    FLogCtrl = std::make_unique<TRichEditCtrl>(ARichEdit, QString());
    FLogCtrl->setHeadFilter({htLineType, htWhois, htTime});
    FLogCtrl->setMsgFontSize(12);
    FLogCtrl->setDataHexAscType(haAsc);
    if (FOpenStatus)
        FLogCtrl->setWhois(FsCommName);
    return FLogCtrl.get();
}

bool TCommCtrl::Open()
{
    if (FPort->isOpen()) {
        FAssembler->Flush();
        FPort->close();
    }
    FbLost = false;
    setReadIntervalTimeout(CalcReadIntervalTimeout(FiBaudRate));
    const bool was = FOpenStatus;
    FOpenStatus = openPort();
    if (FLogCtrl) {
        FLogCtrl->setWhois(FOpenStatus ? FsCommName : QString());
        if (FOpenStatus) {
            FLogCtrl->AddOk(QString::asprintf(
                "%s (%d,%s,%s,%s,%d) Opend ", qUtf8Printable(FsCommName), int(FiBaudRate),
                qUtf8Printable(ParityName(FiParity)), qUtf8Printable(ByteSizeName(FiByteSize)),
                qUtf8Printable(StopBitsName(FiStopBits)), int(FiReadIntervalTimeout)));
        } else {
            FLogCtrl->AddWarn(FsCommName + QStringLiteral(" Open Failure "));
            // The reason on a line of its own, so the failure line stays as users know it.
            FLogCtrl->AddHint(FsOpenError);
        }
    }
    // Told after the log lines, so a listener's own lines come after them.
    if (FOpenStatus != was && FOnOpenStatusChanged)
        FOnOpenStatusChanged(FOpenStatus);
    return FOpenStatus;
}

bool TCommCtrl::openPort()
{
    FsOpenError.clear();
    if (FsCommName.trimmed().isEmpty()) {
        FsOpenError = QStringLiteral("no port name");
        return false;
    }
    // A bare name ("ttyUSB0") is looked for in /dev, a path ("/dev/pts/3") is taken as it is.
    FPort->setPortName(FsCommName);
    if (!FPort->open(QIODevice::ReadWrite)) {
        FsOpenError = FPort->errorString();
        return false;
    }
    // QSerialPort opens in raw binary mode: no character replacement, NUL bytes kept, no
    // software flow control.
    const bool configured =
        FPort->setBaudRate(qint32(FiBaudRate)) && FPort->setDataBits(ToQtDataBits(FiByteSize)) &&
        FPort->setParity(ToQtParity(FiParity)) && FPort->setStopBits(ToQtStopBits(FiStopBits));
    if (!configured) {
        FsOpenError = FPort->errorString();
        FPort->close();
        return false;
    }
    // Opening a tty raises DTR; modules take a raised DTR as nothing but some adapters reset on
    // it, so it is held low. Pseudo-terminals have no modem lines: that refusal is harmless.
    FPort->setDataTerminalReady(false);
    applyFlowControl();
    FPort->clearError();
    return true;
}

bool TCommCtrl::Close()
{
    // Bytes that arrived before the close are still handed over rather than lost.
    FAssembler->Flush();
    if (FPort->isOpen())
        FPort->close();
    FPort->clearError();
    const bool was = FOpenStatus;
    const bool lost = std::exchange(FbLost, false);
    FOpenStatus = false;
    if (FLogCtrl) {
        // A port that went away closed by itself: nothing to show as a success.
        const QString line = QStringLiteral("Serial port ") + FsCommName + QStringLiteral(" closed");
        if (lost)
            FLogCtrl->AddWarn(line);
        else
            FLogCtrl->AddOk(line);
        FLogCtrl->setWhois(QString());
    }
    if (was && FOnOpenStatusChanged)
        FOnOpenStatusChanged(false);
    return true;
}

bool TCommCtrl::SendPbuf(const QByteArray &ABytes)
{
    bool sent = false;
    if (FOpenStatus && !FbLost && !ABytes.isEmpty() && ABytes.size() <= CMaxSendBytes)
        sent = FPort->write(ABytes) == ABytes.size();
    if (FLogCtrl) {
        if (sent)
            logData(true, ABytes);
        else
            FLogCtrl->AddWarn(QStringLiteral("Send failure !"));
    }
    return sent;
}

void TCommCtrl::setBaudRate(quint32 AiBaud)
{
    FiBaudRate = AiBaud;
    if (FOpenStatus && !FPort->setBaudRate(qint32(AiBaud)))
        warnSetting("baud rate");
}

void TCommCtrl::setByteSize(int AiByteSize)
{
    FiByteSize = AiByteSize;
    if (FOpenStatus && !FPort->setDataBits(ToQtDataBits(AiByteSize)))
        warnSetting("data bits");
}

void TCommCtrl::setStopBits(int AiStopBits)
{
    FiStopBits = AiStopBits;
    if (FOpenStatus && !FPort->setStopBits(ToQtStopBits(AiStopBits)))
        warnSetting("stop bits");
}

void TCommCtrl::setFcType(TFcType AType)
{
    FFcType = AType;
    if (FOpenStatus)
        applyFlowControl();
}

void TCommCtrl::setReadIntervalTimeout(quint32 AiMs)
{
    FiReadIntervalTimeout = AiMs;
    FAssembler->setInterval(std::chrono::milliseconds(AiMs));
}

void TCommCtrl::applyFlowControl()
{
    // RTS/CTS hands RTS to the driver, which keeps it raised while it can take bytes.
    // XON/XOFF is configured like no flow control: modules do not speak it, and XON/XOFF bytes
    // inside binary replies would be swallowed.
    if (FFcType == ftRtcCts) {
        if (!FPort->setFlowControl(QSerialPort::HardwareControl))
            warnSetting("flow control");
        return;
    }
    if (!FPort->setFlowControl(QSerialPort::NoFlowControl))
        warnSetting("flow control");
    // Pseudo-terminals have no RTS line; a refusal there changes nothing.
    FPort->setRequestToSend(false);
    FPort->clearError();
}

void TCommCtrl::warnSetting(const char *AsWhat)
{
    if (FLogCtrl)
        FLogCtrl->AddWarn(QStringLiteral("%1: cannot set the %2: %3")
                              .arg(FsCommName, QLatin1String(AsWhat), FPort->errorString()));
    FPort->clearError();
}

void TCommCtrl::onReadyRead()
{
    if (!FOpenStatus || FbLost) {
        FPort->readAll();
        return;
    }
    FAssembler->Feed(FPort->readAll());
}

void TCommCtrl::onPortError(int AError)
{
    const auto error = QSerialPort::SerialPortError(AError);
    if (!FOpenStatus || FbLost)
        return;
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    // The device went away (USB adapter unplugged, the far end of a pseudo-terminal closed).
    // The port then reports the same failure over and over, so it is reported once and the port
    // closed. The close waits for the event loop: the port is inside its own read notification
    // here and must not tear down its notifiers under itself.
    FbLost = true;
    if (FLogCtrl)
        FLogCtrl->AddWarn(QStringLiteral("%1 lost: %2").arg(FsCommName, FPort->errorString()));
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FbLost)
                Close();
        },
        Qt::QueuedConnection);
}

void TCommCtrl::CommReceiveData(const QByteArray &ABurst)
{
    if (ABurst.isEmpty())
        return;
    if (FLogCtrl)
        logData(false, ABurst);
    if (FOnMyRcvData)
        FOnMyRcvData(this, ABurst);
}

void TCommCtrl::logData(bool AbTx, const QByteArray &AWire)
{
    const QByteArray ABytes =
        AbTx ? FMask.Sent(QString(), AWire) : FMask.Received(QString(), AWire);
    const THexAscType hat = FLogCtrl->DataHexAscType();
    const TeLineType rxType = AbTx ? ltRxOk : RxLineType(AWire);
    const auto add = [&](const QString &AsText, THexAscType AHat) {
        if (AbTx)
            FLogCtrl->AddTx(AsText, AHat);
        else if (rxType == ltRxErr)
            FLogCtrl->AddRxErr(AsText, AHat);
        else
            FLogCtrl->AddRxOk(AsText, AHat);
    };
    if (hat == haHex || hat == haUnknow)
        add(BytesToHexStr(ABytes, QStringLiteral(" ")), haHex);
    if (hat == haAsc || hat == haUnknow)
        add(EscapeControlChars(WireToText(ABytes, TWireCodec::System), TEscapeMode::KeepLineBreaks),
            haAsc);
}
