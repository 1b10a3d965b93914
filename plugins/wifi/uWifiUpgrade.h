#pragma once
// One Wi-Fi firmware upgrade of one module: serve the file, tell the module where to fetch it
// once the server listens, then wait for the module's answer. Every text from the module proves
// it alive and restarts the time-out. The module is reached only through ASend, so the window
// (through the host) and the command line drive it alike.

#include "plugins/wifi/uFeedpostServer.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class TWifiUpgrade : public QObject
{
    Q_OBJECT
public:
    static constexpr int CDefTimeoutSeconds = 60;
    using TSendFn = std::function<void(const QString &AsText)>;

    TWifiUpgrade(TSendFn ASend, QObject *AParent = nullptr);

    void SetTimeoutSeconds(int AiSeconds);
    int TimeoutSeconds() const { return FiTimeoutSeconds; }

    // Ends an earlier attempt's server, then serves AsFile with AsProgram; the command naming
    // AsHostIp follows when the server listens. False with the reason when nothing started.
    bool Start(const QString &AsProgram, const QString &AsFile, const QString &AsHostIp,
               QString &AsError);
    // A text the module sent.
    void ModuleText(const QString &AsText);
    // Ends the server and the wait.
    void Stop();

    bool IsWaiting() const { return FbWaiting; }
    QString Command() const { return FsCommand; }
    TFeedpostServer &Server() { return FServer; }

Q_SIGNALS:
    void CommandSent(const QString &AsCommand);
    void Progress(qint64 AiSent, qint64 AiSize);
    void Succeeded();
    // The module answered with an error.
    void Failed(const QString &AsAnswer);
    void TimedOut();
    // The download server ended by itself (or never started) while the upgrade was on.
    void ServerFailed(const QString &AsReason);

private:
    void ServerListening(quint16 AiPort);
    void Finish();

    TSendFn FSend;
    TFeedpostServer FServer;
    QTimer FTimeout;
    int FiTimeoutSeconds = CDefTimeoutSeconds;
    QString FsHostIp;
    QString FsFileName;
    QString FsCommand;
    bool FbWaiting = false;
};
