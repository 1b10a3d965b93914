/*
 * Passes the owner's calls to a worker: arguments are captured by value in a closure and posted,
 * so the caller does not wait for a result. Listen differs in that it opens and binds the socket
 * in the caller's thread, to report failure at once, and only then hands it over. The TTftpGrant
 * factories build the answers that a decider returns or the owner passes to Grant.
 */
#include "fwup/uTftpServer.h"

#include "fwup/uTftpWorker.h"

#include <QDir>
#include <QFileInfo>

TTftpGrant TTftpGrant::File(const QString &APath, qint64 AOffset)
{
    TTftpGrant g;
    g.Allowed = true;
    g.Path = APath;
    g.Offset = AOffset;
    return g;
}

TTftpGrant TTftpGrant::Bytes(const QByteArray &AData, qint64 AOffset)
{
    TTftpGrant g;
    g.Allowed = true;
    g.Data = AData;
    g.Offset = AOffset;
    return g;
}

// Allowed keeps its default of false, so the code and text are what count.
TTftpGrant TTftpGrant::Refuse(quint16 ACode, const QString &AText)
{
    TTftpGrant g;
    g.ErrorCode = ACode;
    g.ErrorText = AText;
    return g;
}

TTftpServer::TTftpServer(QObject *AParent) : QObject(AParent)
{
    // Queued signals between threads copy their arguments, which Qt can do only for a registered
    // type.
    qRegisterMetaType<TTftpRequest>();
    FWorker = std::make_unique<TTftpWorker>(this);
}

// The worker stops and joins before the signals it emits lose their sender.
TTftpServer::~TTftpServer() = default;

void TTftpServer::SetDecider(TDecider ADecider)
{
    FWorker->Post(
        [w = FWorker.get(), d = std::move(ADecider)]() mutable { w->SetDecider(std::move(d)); });
}

void TTftpServer::Grant(quint64 AId, const TTftpGrant &AGrant)
{
    FWorker->Post([w = FWorker.get(), AId, AGrant] { w->OnGrant(AId, AGrant); });
}

void TTftpServer::Cancel(quint64 AId)
{
    FWorker->Post([w = FWorker.get(), AId] { w->OnCancel(AId); });
}

void TTftpServer::HandleRequestDatagram(const QByteArray &ADatagram, const QHostAddress &APeer,
                                        quint16 APeerPort, const QHostAddress &ALocal)
{
    const TTftpEndpoint peer = TTftpEndpoint::From(APeer, APeerPort);
    FWorker->Post(
        [w = FWorker.get(), ADatagram, peer, ALocal] { w->OnRequest(ADatagram, peer, ALocal); });
}

bool TTftpServer::Listen(const QHostAddress &AAddress, quint16 APort, const QString &ARoot)
{
    const QFileInfo root(ARoot);
    if (!root.isDir()) {
        FError = QStringLiteral("Not a folder: %1").arg(ARoot);
        return false;
    }
    // The closure posted below shares ownership, so the socket outlives this call.
    auto socket = std::make_shared<TTftpSocket>();
    QString error;
    // The true asks for the local address of incoming datagrams, which Receive can then report.
    if (!socket->Open(AAddress, APort, true, error)) {
        FError = QStringLiteral("Cannot bind %1 port %2: %3")
                     .arg(AAddress.toString())
                     .arg(APort)
                     .arg(error);
        if (APort < 1024)
            FError += QStringLiteral(" (ports below 1024 need root or cap_net_bind_service)");
        return false;
    }
    // Read back from the socket: with APort 0 the system picks the port.
    FListenPort = socket->LocalPort();
    // The path is made absolute now, so a later change of working directory does not move the
    // root.
    FWorker->Post([w = FWorker.get(), socket, path = root.absoluteFilePath()] {
        w->AdoptListener(socket, path);
    });
    return true;
}

void TTftpServer::SetTiming(const TTftpTiming &ATiming)
{
    FWorker->Post([w = FWorker.get(), ATiming] { w->SetTiming(ATiming); });
}

void TTftpServer::SetMaxTransfers(int AiMax)
{
    FWorker->Post([w = FWorker.get(), AiMax] { w->SetMaxTransfers(AiMax); });
}

void TTftpServer::SetLimits(int AiMaxBlkSize, int AiMaxWindow)
{
    FWorker->Post([w = FWorker.get(), AiMaxBlkSize, AiMaxWindow] {
        w->SetLimits(AiMaxBlkSize, AiMaxWindow);
    });
}
