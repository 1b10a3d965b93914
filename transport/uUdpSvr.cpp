#include "transport/uUdpSvr.h"

#include "base/uAddressText.h"
#include "base/uGlobals.h"
#include "base/uProFun.h"
#include "base/uPublic.h"
#include "base/uTextEscape.h"
#include "base/uWireText.h"
#include "log/uLogMask.h"
#include "transport/uRxLineType.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QStringBuilder>
#include <QUdpSocket>

TUdpSvr::TUdpSvr(QObject *AOwner) : QObject(AOwner), FAddressSource(GetLocalIpList) {}

TUdpSvr::~TUdpSvr()
{
    Deactivate();
}

TRichEditCtrl *TUdpSvr::CreatLogCtrl(TLogSink *ARichEdit)
{
    FLogCtrl.reset();
    FLogCtrl = std::make_unique<TRichEditCtrl>(ARichEdit, QString());
    FLogCtrl->setHeadFilter(CDefHeadFilter);
    FLogCtrl->setMsgFontSize(12);
    return FLogCtrl.get();
}

void TUdpSvr::setAddressSource(TAddressSource ASource)
{
    FAddressSource = ASource ? std::move(ASource) : TAddressSource(GetLocalIpList);
}

bool TUdpSvr::setActive(bool AbActive)
{
    if (!AbActive)
        Deactivate();
    else if (!Active())
        F5Bindings(FiLastPort);
    return Active() == AbActive;
}

TUdpBinding TUdpSvr::Binding(int AiIndex) const
{
    TUdpBinding binding;
    if (AiIndex < 0 || AiIndex >= BindingCount())
        return binding;
    const TBoundSocket &bound = FBindings[static_cast<size_t>(AiIndex)];
    binding.IP = bound.IP;
    binding.Port = bound.Sock->localPort();
    binding.Index = AiIndex;
    return binding;
}

int TUdpSvr::IndexOfBindingIp(const QString &AsIp) const
{
    for (int i = 0; i < BindingCount(); ++i) {
        if (FBindings[static_cast<size_t>(i)].IP == AsIp)
            return i;
    }
    return -1;
}

bool TUdpSvr::F5Bindings(quint16 AiPort)
{
    FiLastPort = AiPort;
    QStringList addresses;
    FAddressSource(addresses);

    bool current = Active() && BindingCount() == addresses.size();
    for (int i = 0; current && i < BindingCount(); ++i) {
        const TBoundSocket &bound = FBindings[static_cast<size_t>(i)];
        current = bound.IP == addresses.at(i) && bound.Port == AiPort;
    }
    if (current || addresses.isEmpty())
        return true;

    Deactivate();
    AddLog(QStringLiteral("Local IP:\r\n%1\r\n").arg(addresses.join(QStringLiteral("\r\n"))),
           ltHint, QString(), haUnknow);
    // Checked before every bind: a foreign socket on the port would take datagrams meant for us
    // or make the bind fail.
    if (AiPort != 0) {
        const qint64 pid = GetUdpPortOwnerPid(AiPort, addresses);
        if (pid != 0) {
            AddLog(QStringLiteral("%1\r\nPort: %2\r\nProcess ID: %3\r\nPath: %4")
                       .arg(GetResStr(resPortBeOccupied))
                       .arg(AiPort)
                       .arg(pid)
                       .arg(GetProcessPath(pid)),
                   ltWarn, QString(), haUnknow);
            return false;
        }
    }
    return BindAll(addresses, AiPort);
}

bool TUdpSvr::BindAll(const QStringList &AAddresses, quint16 AiPort)
{
    for (const QString &ip : AAddresses) {
        auto *sock = new QUdpSocket(this);
        // DontShareAddress: no SO_REUSEADDR, so a foreign socket on the port makes us fail
        // instead of silently sharing its datagrams.
        if (!sock->bind(QHostAddress(ip), AiPort, QAbstractSocket::DontShareAddress)) {
            AddLog(QStringLiteral("Bind failure %1:%2: %3")
                       .arg(ip)
                       .arg(AiPort)
                       .arg(sock->errorString()),
                   ltWarn, QString(), haUnknow);
            delete sock;
            Deactivate();
            return false;
        }
        const int buffer =
            EnsureRecvBuffer(static_cast<int>(sock->socketDescriptor()), CRecvBufferSize);
        if (buffer < CRecvBufferSize)
            AddLog(QStringLiteral("Receive buffer of %1 is %2 bytes; answers of many modules at "
                                  "once may be lost (raise net.core.rmem_max)")
                       .arg(ip)
                       .arg(buffer),
                   ltHint, QString(), haUnknow);
        connect(sock, &QUdpSocket::readyRead, this, [this, sock] { DoUDPRead(sock); });
        FBindings.push_back(TBoundSocket{ip, AiPort, sock});
    }
    return true;
}

void TUdpSvr::Deactivate()
{
    // deleteLater: this may run inside a read handler of one of these sockets.
    for (TBoundSocket &bound : FBindings) {
        bound.Sock->disconnect(this);
        bound.Sock->close();
        bound.Sock->deleteLater();
    }
    FBindings.clear();
}

void TUdpSvr::SearchDev(const QString &AsKey, quint16 AiPort)
{
    F5Bindings(AiPort);
    SendStrTo(CBroadcastIp, AiPort, AsKey, -1);
}

void TUdpSvr::SendStrTo(const QString &AIP, quint16 APort, const QString &AsStr, int AiBindingIndex)
{
    SendBufTo(AIP, APort, StrToWire(AsStr), AiBindingIndex);
}

void TUdpSvr::SendBufTo(const QString &AIP, quint16 APort, const QByteArray &ABuffer,
                        int AiBindingIndex)
{
    if (AiBindingIndex >= 0 && AiBindingIndex < BindingCount()) {
        SendBufOnBinding(AiBindingIndex, AIP, APort, ABuffer);
        return;
    }
    if (FBindings.empty()) {
        AddLog(QStringLiteral("Send failure ! No socket is bound (search first): -> %1:%2")
                   .arg(AIP)
                   .arg(APort),
               ltWarn, QString(), haUnknow);
        return;
    }
    // By index: the set of bindings does not change during a UDP send, but stay safe anyway.
    for (int i = 0; i < BindingCount(); ++i)
        SendBufOnBinding(i, AIP, APort, ABuffer);
}

bool TUdpSvr::SendBufOnBinding(int AiIndex, const QString &AIP, quint16 APort,
                               const QByteArray &ABuffer)
{
    // Connection-reset reports (ICMP port unreachable) never reach an unconnected UDP socket on
    // this platform, so there is nothing to switch off before sending.
    const TBoundSocket &bound = FBindings[static_cast<size_t>(AiIndex)];
    QUdpSocket *sock = bound.Sock;
    const QString origin =
        QStringLiteral("%1:%2 -> %3:%4").arg(bound.IP).arg(sock->localPort()).arg(AIP).arg(APort);
    const QHostAddress dest(AIP);
    const qint64 written = dest.isNull() ? -1 : sock->writeDatagram(ABuffer, dest, APort);
    if (written != ABuffer.size()) {
        // A failed send leaves the order waiting; resends and the time-out cover it.
        const QString reason =
            dest.isNull() ? QStringLiteral("invalid address") : sock->errorString();
        AddLog(QStringLiteral("Send failure ! %1 (%2 bytes): %3")
                   .arg(origin)
                   .arg(ABuffer.size())
                   .arg(reason),
               ltWarn, QString(), haUnknow);
        return false;
    }
    LogData(ABuffer, ltTx, origin, QStringLiteral("%1:%2").arg(AIP).arg(APort));
    return true;
}

bool TUdpSvr::SendQuiet(int AiIndex, quint32 AAddress, quint16 APort, const QByteArray &ABuffer)
{
    if (AiIndex < 0 || AiIndex >= BindingCount())
        return false;
    const QUdpSocket *sock = FBindings[static_cast<size_t>(AiIndex)].Sock;
    return SendUdpDatagram(static_cast<int>(sock->socketDescriptor()), AAddress, APort, ABuffer);
}

void TUdpSvr::DoUDPRead(QUdpSocket *ASock)
{
    QPointer<QUdpSocket> sock(ASock);
    const auto alive = [this, &sock] {
        return sock && sock->state() == QAbstractSocket::BoundState;
    };
    int index = -1;
    for (int i = 0; alive() && i < BindingCount(); ++i)
        if (FBindings[static_cast<size_t>(i)].Sock == sock)
            index = i;
    if (index < 0)
        return;
    const TUdpBinding local = Binding(index);
    const int fd = static_cast<int>(sock->socketDescriptor());
    int handled = 0;
    bool more = false; // stopped by a limit while the socket may hold more
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (handled >= CMaxDrainBatch || clock.hasExpired(CMaxDrainMs)) {
            more = true;
            break;
        }
        QString error;
        const int got = FReader.Read(fd, error);
        if (got < 0) {
            AddLog(QStringLiteral("Receive failure on %1:%2: %3")
                       .arg(local.IP)
                       .arg(local.Port)
                       .arg(error),
                   ltWarn, QString(), haUnknow);
            break;
        }
        // A handler may close the bindings (a nested wait, the user switching transports).
        for (int i = 0; i < got; ++i) {
            HandleDatagram(local, FReader.At(i));
            if (!alive())
                return;
        }
        handled += got;
        if (got < FReader.Batch())
            break;
    }
    if (more) {
        // A flood: let the event loop run, then go on draining.
        QMetaObject::invokeMethod(
            this,
            [this, sock] {
                if (sock)
                    DoUDPRead(sock);
            },
            Qt::QueuedConnection);
        return;
    }
    // The socket only announces new datagrams again after a read of its own: one last read
    // through it, which also takes a datagram that arrived since the batch found none.
    QHostAddress sender;
    quint16 senderPort = 0;
    QByteArray last(CMaxDatagramSize, Qt::Uninitialized);
    const qint64 size = sock->readDatagram(last.data(), last.size(), &sender, &senderPort);
    if (size < 0)
        return;
    TUdpBatchReader::TDatagram dgram;
    last.truncate(size);
    dgram.Data = last;
    dgram.iSize = size;
    dgram.PeerIpv4 = sender.toIPv4Address();
    dgram.PeerPort = senderPort;
    HandleDatagram(local, dgram);
}

void TUdpSvr::HandleDatagram(const TUdpBinding &ALocal, const TUdpBatchReader::TDatagram &ADatagram)
{
    TUdpBinding binding = ALocal;
    binding.PeerIP = IPv4Text(ADatagram.PeerIpv4);
    binding.PeerPort = ADatagram.PeerPort;
    if (ADatagram.Truncated) {
        AddLog(QStringLiteral("Datagram of %1 bytes from %2:%3 dropped (more than %4 bytes)")
                   .arg(ADatagram.iSize)
                   .arg(binding.PeerIP)
                   .arg(binding.PeerPort)
                   .arg(CMaxDatagramSize),
               ltWarn, QString(), haUnknow);
        return;
    }
    if (FLogCtrl) {
        // Concatenated rather than arg()-chained: this runs for every datagram of a search. The
        // origin is only made for a line that will be shown.
        const QString peer = binding.PeerIP % QLatin1Char(':') % QString::number(binding.PeerPort);
        const QString origin = FLogCtrl->ShowStream()
                                   ? binding.IP % QLatin1Char(':') % QString::number(binding.Port) %
                                         QLatin1String(" <- ") % peer
                                   : QString();
        LogData(ADatagram.Data, RxLineType(ADatagram.Data), origin, peer);
    }
    if (FOnUDPRead)
        FOnUDPRead(ADatagram.Data, binding);
}

void TUdpSvr::LogData(const QByteArray &ABytes, TeLineType ALineType, const QString &AsWhois,
                      const QString &AsPeer)
{
    if (!FLogCtrl)
        return;
    const QByteArray shown =
        ALineType == ltTx ? FMask.Sent(AsPeer, ABytes) : FMask.Received(AsPeer, ABytes);
    // The mask has learned what this datagram tells it (a key query's answer to come); the
    // text itself is not made when the console drops traffic lines anyway.
    if (!FLogCtrl->ShowStream())
        return;
    AddLog(EscapeControlChars(WireToStr(shown), TEscapeMode::KeepLineBreaks), ALineType, AsWhois,
           haAsc);
    if (FbDebugMode)
        AddLog(BytesToHexStr(shown, QStringLiteral(" ")), ALineType, AsWhois, haHex);
}

void TUdpSvr::AddLog(const QString &AsMsg, TeLineType ALineType, const QString &AsWhois,
                     THexAscType AHat)
{
    if (!FLogCtrl)
        return;
    FLogCtrl->AddLine(AsMsg, ALineType, AsWhois, IsTrafficLine(ALineType) ? AHat : haUnknow);
}

QByteArray TUdpSvr::StrToWire(const QString &AsStr)
{
    return TextToWire(AsStr, TWireCodec::Ascii);
}

QString TUdpSvr::WireToStr(const QByteArray &ABytes)
{
    return WireToText(ABytes, TWireCodec::Ascii);
}
