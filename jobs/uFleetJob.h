#pragma once
// One action on a set of modules, each followed in its own record: read the commands the
// action touches, keep them as a backup, work out which values differ, send only those (or all
// of them), read them back and compare. The orders go through the caller's transceiver and
// queues (ARun); the job never sends on its own. Runs synchronously: ARun returns when every
// queue has drained or its deadline passed.

#include "jobs/uJobRecord.h"
#include "jobs/uSettingsFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <functional>
#include <vector>

class TDevice;
class TOrder;

enum class TJobAction
{
    Backup, // read and keep; nothing is sent
    Diff,   // read and compare; nothing is sent
    Apply,  // read, (back up,) send what differs, (verify)
    Restore // as Apply, with each module's own backup as the file
};

struct TJobOptions
{
    bool bVerify = false;
    bool bSendAll = false; // send every command of the file, not only those that differ
    QString sBackupRoot;   // not empty: back up into a new dated folder below it first
    QDateTime Now;         // names the backup folder; invalid: the current time
    // Per upper-case command word, which of its fields are choices of a list (compared without
    // letter case); from the command database.
    QHash<QString, QList<bool>> ChoiceFields;
};

struct TJobBatch
{
    TDevice *Dev = nullptr;
    std::vector<TOrder *> Orders;
};
using TRunOrders = std::function<void(const std::vector<TJobBatch> &)>;

struct TJobTarget
{
    TDevice *Dev = nullptr;
    TJobModule Module;
    std::vector<TJobSetting> Settings; // for Backup only the command words count
    QString sNotStarted;               // not empty: the module fails at once with this reason
};

class TFleetJob
{
public:
    TFleetJob(TJobAction AAction, TJobOptions AOptions, TRunOrders ARun);

    void Add(const TJobTarget &ATarget);
    // AStopped is asked between steps: when it says yes, the modules not ended are cancelled.
    void Run(const std::function<bool()> &AStopped = {});

    TJobAction Action() const { return FAction; }
    const std::vector<TJobRecord> &Records() const { return FRecords; }
    // The dated folder the backups went to (empty when none was made).
    const QString &BackupFolder() const { return FsBackupFolder; }
    bool AllSucceeded() const;

private:
    // The one place a record's state moves; the reason and the end time go with it.
    void Advance(size_t AIndex, TJobEvent AEvent, const QString &AsReason = QString(),
                 const QString &AsReply = QString());
    std::vector<size_t> Running() const;
    void Read(bool AbAfter);
    void Backup();
    void Send();
    void Conclude();
    void CancelUnfinished();
    // True (and the modules not ended cancelled) once the caller asks to stop.
    bool Stopped();
    bool Same(const TJobChange &AChange, const QString &AsModuleValues) const;
    // Applies the outcome of one order to its record; false when the module is done for.
    bool Outcome(size_t AIndex, const TOrder *AOrder, const QString &AsCmd);

    TJobAction FAction;
    TJobOptions FOptions;
    TRunOrders FRun;
    std::vector<TJobTarget> FTargets;
    std::vector<TJobRecord> FRecords;
    QString FsBackupFolder;
    std::function<bool()> FStopped;
};

// A summary in one line: "14 modules: 12 verified, 1 differs, 1 timed out".
QString JobSummary(const std::vector<TJobRecord> &ARecords);
