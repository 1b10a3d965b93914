#pragma once
// What the TFTP tests share: a server on loopback serving a temporary folder, reproducible
// files, client programs run to their end, and the process's open descriptors.

#include "fwup/uTftpPacket.h"
#include "fwup/uTftpServer.h"
#include "tests/support/SkipOrFail.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <memory>

class TTftpRig
{
public:
    TTftpRig();
    TTftpServer Server;
    QTemporaryDir Dir;
    QSignalSpy Finished{&Server, &TTftpServer::transferFinished};
    QSignalSpy Started{&Server, &TTftpServer::transferStarted};

    QString Root() const { return Dir.path(); }
    // Listens on 127.0.0.1 on a port of the system's choosing, serving Root().
    bool Listen();
    quint16 Port() const { return Server.ListenPort(); }
    // A file of ASize bytes of seeded noise in Root(); returns its content.
    QByteArray MakeFile(const QString &AName, qint64 ASize, quint32 ASeed = 1);
};

QByteArray NoiseBytes(qint64 ASize, quint32 ASeed);
QByteArray ReadAll(const QString &APath);
bool HaveProgram(const QString &AName);
// Runs a program to its end within AiTimeoutMs; its exit code, or -1 (with output in AOutput).
int RunClient(const QString &AProgram, const QStringList &AArgs, int AiTimeoutMs,
              QByteArray *AOutput = nullptr);
int OpenDescriptors();

struct TDatagram
{
    QByteArray Data;
    QHostAddress From;
    quint16 Port = 0;
    quint16 Opcode() const { return TftpOpcode(Data.constData(), std::size_t(Data.size())); }
    quint16 Block() const
    {
        return Data.size() >= 4 ? quint16((quint8(Data[2]) << 8) | quint8(Data[3])) : 0;
    }
};

// A hand-driven TFTP client on a loopback port of its own.
class TRawClient
{
public:
    TRawClient() { Sock.bind(QHostAddress::LocalHost, 0); }
    void Send(const QByteArray &AData, quint16 APort,
              const QHostAddress &ATo = QHostAddress(QHostAddress::LocalHost))
    {
        Sock.writeDatagram(AData, ATo, APort);
    }
    // The next datagram within AiMs; Opcode() 0 when none came. Events are handled meanwhile,
    // so that an owner deciding requests on this thread can answer.
    TDatagram Receive(int AiMs = 5000)
    {
        QDeadlineTimer deadline(AiMs);
        while (!Sock.hasPendingDatagrams() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            Sock.waitForReadyRead(5);
        }
        if (!Sock.hasPendingDatagrams())
            return {};
        TDatagram d;
        d.Data.resize(int(Sock.pendingDatagramSize()));
        Sock.readDatagram(d.Data.data(), d.Data.size(), &d.From, &d.Port);
        return d;
    }
    QUdpSocket Sock;
};
