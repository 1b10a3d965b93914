#pragma once
// A TFTP read server: read requests are decided by the owner (or served from a root folder),
// each granted transfer runs from a fresh port of its own, on a worker thread, never on the
// thread that owns the server. Write requests are always refused; nothing is ever written.

#include "fwup/uTftpTransfer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

struct TTftpRequest
{
    QHostAddress Peer;
    quint16 PeerPort = 0;
    QHostAddress Local; // the address the request was sent to; the transfer leaves from it
    QString FileName;   // as requested (decoded as a local file name); sanitise before logging
    QString Mode;       // "octet" or "netascii"
    // Options asked for; -1 when not asked.
    int BlkSize = -1;
    qint64 TSize = -1;
    int Timeout = -1;
    int WindowSize = -1;
};

struct TTftpGrant
{
    bool Allowed = false;
    QString Path;          // the file to send, or, when empty,
    QByteArray Data;       // the bytes to send
    qint64 Offset = 0;     // first byte to send (e.g. 4: a firmware file less its tag)
    quint16 ErrorCode = 1; // when refused: the error packet's code and text
    QString ErrorText = QStringLiteral("File not found");

    static TTftpGrant File(const QString &APath, qint64 AOffset = 0);
    static TTftpGrant Bytes(const QByteArray &AData, qint64 AOffset = 0);
    static TTftpGrant Refuse(quint16 ACode, const QString &AText);
};

Q_DECLARE_METATYPE(TTftpRequest)

class TTftpWorker;

class TTftpServer : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker thread and may block it (transfers wait meanwhile). It must never wait
    // for the thread that destroys the server.
    using TDecider = std::function<TTftpGrant(const TTftpRequest &)>;

    explicit TTftpServer(QObject *AParent = nullptr);
    ~TTftpServer() override;

    // How a read request is decided, first that applies: the decider; the root folder given to
    // Listen; otherwise readRequest is emitted and the request waits for Grant (refused when no
    // answer comes within the give-up time).
    void SetDecider(TDecider ADecider);
    // Thread-safe; for an id from readRequest. Later answers for the same id are ignored.
    void Grant(quint64 AId, const TTftpGrant &AGrant);
    // Thread-safe: ends the transfer AId (or drops its request while it waits for Grant) with
    // transferReplaced, for a peer that has moved on to a newer request.
    void Cancel(quint64 AId);

    // A datagram that the owner's port-69 socket received from APeer, sent to ALocal.
    // Thread-safe; returns at once.
    void HandleRequestDatagram(const QByteArray &ADatagram, const QHostAddress &APeer,
                               quint16 APeerPort, const QHostAddress &ALocal);

    // Serves the files under ARoot (and nothing outside it) on AAddress:APort. False with
    // ErrorString() when the port cannot be bound.
    bool Listen(const QHostAddress &AAddress, quint16 APort, const QString &ARoot);
    quint16 ListenPort() const { return FListenPort; }
    QString ErrorString() const { return FError; }

    // Defaults: resend after the measured round trip (50 ms .. 5 s, 500 ms before the first
    // sample), give up after 30 s without progress. Takes effect for transfers started later.
    void SetTiming(const TTftpTiming &ATiming);
    // Transfers (and requests waiting for a decision) at once; more are refused as busy. Fewer
    // when the descriptors left do not allow that many (the server raises the process's soft
    // limit to the hard limit when it is made).
    void SetMaxTransfers(int AiMax);
    // Largest block size and window granted, whatever the client asks.
    void SetLimits(int AiMaxBlkSize, int AiMaxWindow);

Q_SIGNALS:
    void readRequest(quint64 AId, const TTftpRequest &ARequest);
    void requestRefused(quint64 AId, const TTftpRequest &ARequest, const QString &AReason);
    void transferStarted(quint64 AId, const TTftpRequest &ARequest, qint64 ASize);
    void transferProgress(quint64 AId, qint64 ABlocksAcked, qint64 ABlocksTotal);
    void transferFinished(quint64 AId, bool AOk, const QString &AError);
    // In place of transferFinished for a transfer ended because its peer asked anew (from the
    // same port, or by Cancel): no verdict, the newer request decides.
    void transferReplaced(quint64 AId);
    // Just before transferFinished: packets sent, and how many of them were resent copies.
    void transferStats(quint64 AId, qint64 ABlocksSent, qint64 ABlocksResent);
    // Lines worth a log entry (malformed or refused requests, foreign datagrams), already
    // sanitised.
    void logMessage(const QString &AText);

private:
    std::unique_ptr<TTftpWorker> FWorker;
    quint16 FListenPort = 0;
    QString FError;
};
