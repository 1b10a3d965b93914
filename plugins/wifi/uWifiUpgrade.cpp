#include "plugins/wifi/uWifiUpgrade.h"

#include "plugins/wifi/uWifiCommands.h"

#include <QFileInfo>

TWifiUpgrade::TWifiUpgrade(TSendFn ASend, QObject *AParent)
    : QObject(AParent), FSend(std::move(ASend)), FServer(this)
{
    FTimeout.setSingleShot(true);
    FTimeout.setTimerType(Qt::PreciseTimer); // never earlier than the time the user was given
    SetTimeoutSeconds(CDefTimeoutSeconds);
    connect(&FTimeout, &QTimer::timeout, this, [this] {
        FbWaiting = false;
        Q_EMIT TimedOut();
    });
    connect(&FServer, &TFeedpostServer::Listening, this, &TWifiUpgrade::ServerListening);
    connect(&FServer, &TFeedpostServer::Progress, this, &TWifiUpgrade::Progress);
    connect(&FServer, &TFeedpostServer::Failed, this, [this](const QString &AsReason) {
        if (!FbWaiting && !FsCommand.isEmpty())
            return; // after the answer or the time-out the server's end changes nothing
        Finish();
        Q_EMIT ServerFailed(AsReason);
    });
}

void TWifiUpgrade::SetTimeoutSeconds(int AiSeconds)
{
    FiTimeoutSeconds = qMax(1, AiSeconds);
    FTimeout.setInterval(FiTimeoutSeconds * 1000);
}

bool TWifiUpgrade::Start(const QString &AsProgram, const QString &AsFile, const QString &AsHostIp,
                         QString &AsError)
{
    Stop();
    FsHostIp = AsHostIp;
    FsFileName = QFileInfo(AsFile).fileName();
    FsCommand.clear();
    // The server listens only where the module is told to fetch from.
    if (!FServer.Start(AsProgram, AsFile, AsHostIp, AsError))
        return false;
    // Waiting for the server to listen, bounded by the same time-out as the module's answer.
    FbWaiting = true;
    FTimeout.start();
    return true;
}

void TWifiUpgrade::ServerListening(quint16 AiPort)
{
    if (!FbWaiting)
        return;
    FsCommand = HttpUpgradeCommand(FsHostIp, AiPort, FsFileName);
    FTimeout.start();
    if (FSend)
        FSend(FsCommand);
    Q_EMIT CommandSent(FsCommand);
}

void TWifiUpgrade::ModuleText(const QString &AsText)
{
    if (!FbWaiting || FsCommand.isEmpty())
        return;
    FTimeout.start();
    switch (ClassifyUpgradeAnswer(AsText, FsCommand)) {
    case TUpgradeAnswer::None:
        break;
    case TUpgradeAnswer::Success:
        FbWaiting = false;
        FTimeout.stop();
        Q_EMIT Succeeded();
        break;
    case TUpgradeAnswer::Failure:
        FbWaiting = false;
        FTimeout.stop();
        Q_EMIT Failed(AsText.trimmed());
        break;
    }
}

void TWifiUpgrade::Finish()
{
    FbWaiting = false;
    FTimeout.stop();
}

void TWifiUpgrade::Stop()
{
    Finish();
    FServer.Stop();
}
