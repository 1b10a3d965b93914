#pragma once
// What the TFTP tests share: a server on loopback serving a temporary folder, reproducible
// files, client programs run to their end, and the process's open descriptors.

#include "fwup/uTftpServer.h"
#include "tests/support/SkipOrFail.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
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
