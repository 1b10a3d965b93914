#pragma once
// What the watcher is told on its command line, apart from how to reach the modules.

#include <QString>

struct TWatchOptions
{
    QString sStateDir;          // empty: the default state folder
    QString sHistoryDir;        // empty: "history" in the state folder
    qint64 iEveryMs = 30000;    // --every: one search round this often
    qint64 iCaptureEveryMs = 0; // --capture-every: 0 means no capture
    QString sDesired;           // --desired: a settings file the modules should hold
    QString sListen = QStringLiteral("127.0.0.1:9850"); // --listen; "off": no metrics
    qint64 iForgetAfterS = 86400; // --forget-after: a gone module leaves the metrics after this
    bool bAdoptHistory = false;   // --adopt-history: keep files in a repository not ours
};

// "30s", "5m", "1h", "2d", "1500ms"; a bare number is seconds. False for anything else or for
// zero.
bool ParseWatchDuration(const QString &AsText, qint64 &AiMs);
