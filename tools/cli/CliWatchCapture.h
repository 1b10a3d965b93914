#pragma once
// The watcher's capture: one module at a time, every settable command read through the
// session's queue (its send interval kept), the module's file in the history rewritten when a
// value changed, drift against the desired file; one commit when the whole capture is done.

#include "jobs/uSettingsFile.h"
#include "tools/cli/CliOptions.h"
#include "watch/uCaptureFiles.h"
#include "watch/uDrift.h"
#include "watch/uGitHistory.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <vector>

class TCliSession;
class TDevice;

struct TCaptureResult
{
    bool bOk = false;
    QString sMac;
    QString sError;     // why it failed
    QStringList Drift;  // with a desired file
    qint64 iBusyMs = 0; // how long the module's queue was busy
};

class TWatchCapture
{
public:
    // False with the reason: no command database, a history that is not ours, an unreadable
    // desired file.
    bool Prepare(const TCliOptions &AOptions, const QString &AsHistoryDir, QString &AsError);

    TCaptureResult CaptureOne(TCliSession &ASession, TDevice *ADev);
    // Commits what the modules captured since the last call changed; the subject of the commit
    // in AsSubject (empty when nothing changed).
    bool Commit(QString &AsSubject, QString &AsError);

private:
    void Remember(const TCaptureChange &AChange);

    std::vector<TJobSetting> FSettable;
    QHash<QString, QList<bool>> FChoiceFields;
    TDesiredSettings FDesired;
    bool FbDesired = false;
    TGitHistory FHistory;
    std::vector<TCaptureChange> FChanges;
};
