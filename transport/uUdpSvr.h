#pragma once
// TUdpSvr: the network transceiver's UDP endpoint. One socket per local IPv4 address, all on the
// search port and all on the UI thread; a check for a port held by another process before
// binding; sends through one binding or all of them; every datagram logged.

#include "base/uResStr.h"
#include "base/uUdpBatch.h"
#include "log/uLogMask.h"
#include "log/uRichEditCtrl.h"
#include "model/uBinding.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QUdpSocket;

VANTA_RESSTR(resPortBeOccupied, "Port is occupied")

class TUdpSvr : public QObject
{
    Q_OBJECT
public:
    // A received datagram and the binding it arrived on, with the sender in the peer fields.
    using TUdpReadEvent =
        std::function<void(const QByteArray &ABytes, const TUdpBinding &ABinding)>;
    // Fills the list with the addresses to bind and returns their count (GetLocalIpList).
    using TAddressSource = std::function<int(QStringList &AList)>;

    // The old receive buffer size: longer datagrams are not accepted.
    static constexpr qint64 CMaxDatagramSize = 8192;
    // The default buffer (about 208 KiB) overflows when a few hundred modules answer at once;
    // this one holds the answers of more than ten thousand while they are handled. Beyond
    // net.core.rmem_max only with CAP_NET_ADMIN.
    static constexpr int CRecvBufferSize = 32 << 20;
    // Datagrams taken from the socket by one system call.
    static constexpr int CReadBatch = 64;
    // Datagrams handled per wake-up before the event loop gets a turn, and the time they may
    // take: each answer may add a row or update a window, so 1000 modules answering at once
    // cost a window a few short turns, not one long stall.
    static constexpr int CMaxDrainBatch = 256;
    static constexpr int CMaxDrainMs = 20;

    explicit TUdpSvr(QObject *AOwner = nullptr);
    ~TUdpSvr() override;

    TRichEditCtrl *LogCtrl() const { return FLogCtrl.get(); }
    // Replaces the console: empty origin, CDefHeadFilter, message size 12.
    TRichEditCtrl *CreatLogCtrl(TLogSink *ARichEdit);

    // Every datagram is also logged as hexadecimal bytes; switched at run time.
    bool DebugMode() const { return FbDebugMode; }
    void setDebugMode(bool AbOn) { FbDebugMode = AbOn; }

    void setOnUDPRead(TUdpReadEvent AEvent) { FOnUDPRead = std::move(AEvent); }
    // Which local addresses get a binding; GetLocalIpList unless replaced (a front end or a test
    // that must stay on loopback).
    void setAddressSource(TAddressSource ASource);

    // Sockets are bound.
    bool Active() const { return !FBindings.empty(); }
    // False closes every binding; true binds again on the last port (see F5Bindings).
    bool setActive(bool AbActive);
    int BindingCount() const { return static_cast<int>(FBindings.size()); }
    // Local end and index of a binding; peer fields empty. Index -1 when out of range.
    TUdpBinding Binding(int AiIndex) const;
    // The binding on this local address, or -1.
    int IndexOfBindingIp(const QString &AsIp) const;

    // Makes the bindings match the local IPv4 addresses on port AiPort; keeps them when they
    // already do and are active. False when the port is held by another process or a bind fails
    // (the server is then inactive).
    bool F5Bindings(quint16 AiPort);
    // Refreshes the bindings, then broadcasts AsKey through every binding.
    void SearchDev(const QString &AsKey, quint16 AiPort);
    void SendStrTo(const QString &AIP, quint16 APort, const QString &AsStr, int AiBindingIndex);
    // Through binding AiBindingIndex when it exists, else through every binding.
    void SendBufTo(const QString &AIP, quint16 APort, const QByteArray &ABuffer,
                   int AiBindingIndex);

    // One datagram through one binding without a log line (a sweep sends tens of thousands;
    // it logs a summary). False when there is no such binding or the system refused it.
    bool SendQuiet(int AiIndex, quint32 AAddress, quint16 APort, const QByteArray &ABuffer);

    // 7-bit ASCII on the wire: every character from 128 upward leaves as '?'; the escapes
    // "\\" and "\xHH" leave as the bytes they stand for.
    static QByteArray StrToWire(const QString &AsStr);
    // One character per byte; a backslash as "\\", bytes from 128 upward as "\xHH" (wire text,
    // which StrToWire turns back into the same bytes).
    static QString WireToStr(const QByteArray &ABytes);

private:
    struct TBoundSocket
    {
        QString IP;
        quint16 Port = 0; // the port asked for (0: any)
        QUdpSocket *Sock = nullptr;
    };

    bool BindAll(const QStringList &AAddresses, quint16 AiPort);
    void Deactivate();
    bool SendBufOnBinding(int AiIndex, const QString &AIP, quint16 APort,
                          const QByteArray &ABuffer);
    void DoUDPRead(QUdpSocket *ASock);
    void HandleDatagram(const TUdpBinding &ALocal, const TUdpBatchReader::TDatagram &ADatagram);
    void AddLog(const QString &AsMsg, TeLineType ALineType, const QString &AsWhois,
                THexAscType AHat);
    // AsPeer ("ip:port") is the other end: the answers to key-bearing queries are masked too.
    void LogData(const QByteArray &ABytes, TeLineType ALineType, const QString &AsWhois,
                 const QString &AsPeer);

    std::unique_ptr<TRichEditCtrl> FLogCtrl;
    TSecretMask FMask;
    TUdpBatchReader FReader{CReadBatch, int(CMaxDatagramSize)};
    TUdpReadEvent FOnUDPRead;
    TAddressSource FAddressSource;
    std::vector<TBoundSocket> FBindings;
    quint16 FiLastPort = 0;
    bool FbDebugMode = false;
};
