#pragma once
// One action on a set of modules, each followed in its own record: read the commands the
// action touches, keep them as a backup, work out which values differ, send only those (or all
// of them), read them back and compare. The orders go through the caller's transceiver and
// queues; the job never sends on its own. Each step hands its batches to the caller's runner
// together with what comes next, so a window runs a job on its own event loop without waiting
// anywhere, while the command line's blocking runner simply returns when the queues drained.

#include "jobs/uJobRecord.h"
#include "jobs/uJobRun.h"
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
    Backup,  // read and keep; nothing is sent
    Diff,    // read and compare; nothing is sent
    Apply,   // read, (back up,) send what differs, (verify)
    Restore, // as Apply, with each module's own backup as the file
    Command  // each setting's wanted text goes out as it is (a quick action); nothing is read,
             // the module's "+OK" ends it ok
};

// A module looked for again after its restart: by its MAC, at the address it should have now.
struct TFoundAgain
{
    TDevice *Dev = nullptr; // null: not heard within the wait
    QString sIp;            // where it answered
};
// Looks for the modules (each by its MAC, expected at its sIp) until all answer where expected
// or the wait ends, and calls ADone once with one TFoundAgain per module. Device pointers from
// before may die meanwhile (a fresh search): the job only uses the ones it is handed.
using TFindAgain = std::function<void(const std::vector<TJobModule> &AWanted,
                                      std::function<void(std::vector<TFoundAgain>)> ADone)>;

struct TJobOptions
{
    bool bVerify = false;
    bool bSendAll = false; // send every command of the file, not only those that differ
    QString sBackupRoot;   // not empty: back up into a new dated folder below it first
    QDateTime Now;         // names the backup folder; invalid: the current time
    // Per upper-case command word, which of its fields are choices of a list (compared without
    // letter case); from the command database.
    QHash<QString, QList<bool>> ChoiceFields;
    // After the values read back as sent: restart each module that was sent a setting that
    // needs it (NeedsRestart), find it again by its MAC (at its new static address, if it got
    // one) and read every value back there. Needs bVerify and FindAgain.
    bool bRestart = false;
    TFindAgain FindAgain;
};

struct TJobBatch
{
    TDevice *Dev = nullptr;
    std::vector<TOrder *> Orders;
};
// Returns when every queue has drained or its deadline passed.
using TRunOrders = std::function<void(const std::vector<TJobBatch> &)>;
// Starts the batches and calls ADone once when they drained, hit their deadline or were cut
// short (then AStopped of Start says yes). ADone may be called from inside the runner's call.
using TStartOrders =
    std::function<void(const std::vector<TJobBatch> &, std::function<void()> ADone)>;

struct TJobTarget
{
    TDevice *Dev = nullptr;
    TJobModule Module;
    std::vector<TJobSetting> Settings; // for Backup only the command words count
    QString sNotStarted;               // not empty: the module fails at once with this reason
    QString sRefused; // not empty: nothing may go to the module (not-started, with this reason)
    QString sSkip{};  // not empty: the module takes no part (skipped, with this reason)
    QString sBackupFile{}; // restore: the backup it puts back (the record's backupFile)
};

class TFleetJob : public IJobRun
{
public:
    TFleetJob(TJobAction AAction, TJobOptions AOptions, TRunOrders ARun);
    TFleetJob(TJobAction AAction, TJobOptions AOptions, TStartOrders AStart);

    // AsNote stays the record's reason however the module ends, unless a failure gives its own
    // (what a restore's backup lacks).
    void Add(const TJobTarget &ATarget, const QString &AsNote = QString());
    // AStopped is asked between steps: when it says yes, the modules not ended are cancelled.
    // With a blocking runner the job has ended when Run returns.
    void Run(const std::function<bool()> &AStopped = {});
    // Starts the job; AFinished is called once every module has ended (or was cancelled).
    void Start(const std::function<bool()> &AStopped, std::function<void()> AFinished);
    bool Finished() const override { return FbFinished; }
    // How far the module has come, 0 to 100 (100 once it ended).
    int Progress(size_t AIndex) const override;

    TJobAction Action() const { return FAction; }
    const std::vector<TJobRecord> &Records() const override { return FRecords; }
    // The dated folder the backups went to (empty when none was made).
    QString BackupFolder() const override { return FsBackupFolder; }
    bool AllSucceeded() const override { return AllJobRecordsSucceeded(FRecords); }

private:
    // The one place a record's state moves; the reason and the end time go with it.
    void Advance(size_t AIndex, TJobEvent AEvent, const QString &AsReason = QString(),
                 const QString &AsReply = QString());
    std::vector<size_t> Running() const;
    // The steps; each calls ANext when its orders are decided.
    void Read(bool AbAfter, std::function<void()> ANext);
    // AbCut: a stop ended the step; only the orders decided before it count.
    void ReadDone(bool AbAfter, bool AbCut, const std::vector<size_t> &ARunning,
                  const std::vector<TJobBatch> &ABatches);
    void Backup(std::function<void()> ANext);
    void BackupFrom(const std::vector<size_t> &ARunning, size_t AFrom, std::function<void()> ANext);
    void BackupOne(size_t AIndex);
    void Send(std::function<void()> ANext);
    void AfterRead();
    void AfterBackup();
    // Apply, restore: something of the module's will go out.
    bool WillSend(const TJobRecord &ARecord) const;
    void AfterSend();
    void AfterVerify();
    // The restart step: AT+Z to the modules that need it, then finding them again.
    void Restart(const std::vector<size_t> &AModules);
    void FindAgain(std::function<void()> ANext);
    // A module was sent a setting that takes effect only after a restart.
    bool SentNeedsRestart(size_t AIndex) const;
    // The reason a success keeps: a note from before, and whether its change is in effect.
    QString RestartNote(size_t AIndex) const;
    void Finish();
    // Hands the batches to the runner; the step's outcome is taken in AThen, told whether a stop
    // cut the step short (then only decided orders count, and the modules still undecided are
    // cancelled).
    void RunBatches(const std::vector<size_t> &ARunning, std::vector<TJobBatch> ABatches,
                    std::function<void(bool)> AThen, std::function<void()> ANext);
    // Answered, refused or timed out: no longer waiting and not cut short.
    static bool Decided(const TOrder *AOrder);
    static bool AllDecided(const TJobBatch &ABatch);
    void Conclude();
    void ConcludeOne(size_t AIndex);
    void CancelUnfinished();
    // True (and the modules not ended cancelled) once the caller asks to stop.
    bool Stopped();
    bool Same(const TJobChange &AChange, const QString &AsModuleValues) const;
    // Applies the outcome of one order to its record; false when the module is done for.
    bool Outcome(size_t AIndex, const TOrder *AOrder, const QString &AsCmd);

    TJobAction FAction;
    TJobOptions FOptions;
    TStartOrders FStart;
    std::vector<TJobTarget> FTargets;
    std::vector<TJobRecord> FRecords;
    QString FsBackupFolder;
    std::function<bool()> FStopped;
    std::function<void()> FOnFinished;
    bool FbFinished = false;
    // Progress: steps each running module goes through, steps done, and the orders out now.
    int FiSteps = 1;
    std::vector<int> FStepsDone;
    std::vector<size_t> FCurrentRunning;
    std::vector<TJobBatch> FCurrent;
    std::vector<bool> FRestarted; // per module: restarted and looked for again
};

// A summary in one line: "14 modules: 12 verified, 1 differs, 1 timed out". A window passes
// its own words: the head with %1 for the count, and a state's text.
QString JobSummary(const std::vector<TJobRecord> &ARecords,
                   const std::function<QString(TJobState)> &AStateText = {},
                   const QString &AsHead = QString());
// The action's word in a report's head ("backup", "diff", "apply", "command", "restore").
QString JobActionWord(TJobAction AAction);
