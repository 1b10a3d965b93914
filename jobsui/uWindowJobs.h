#pragma once
// The window's fleet jobs: starts a job on the window's transceiver, shows it in the jobs pane
// (a dock of the main window), writes its summary to the log, and acts on the last job: retry
// the modules that did not end as asked, export its report, restore its backup, stop it.
// One job runs at a time.

#include "jobs/uFleetJob.h"
#include "jobs/uJobReport.h"
#include "jobsui/uJobChain.h"
#include "jobsui/uUpgradeJobRunner.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDockWidget;
class QMainWindow;
class QTimer;
class TDevice;
class TJobsPane;
class TRichEditCtrl;
class TTrx;
class TTrxJobRunner;

struct TWindowJobRequest
{
    TJobAction Action = TJobAction::Apply;
    TJobOptions Options;
    std::vector<TJobTarget> Targets;
    QString sCommand; // what started it, for the report: "save", "import", "restore", ...
    QString sFile;    // the settings file, when there is one
};

// A firmware upgrade of several modules.
struct TWindowUpgradeRequest
{
    TUpgradeKind Kind = TUpgradeKind::Ethernet;
    QString sFile; // the firmware image
    std::vector<TJobTarget> Targets;
};

TJobModule JobModuleOf(const TDevice *ADev);

class TWindowJobs : public QObject
{
    Q_OBJECT
public:
    TWindowJobs(QMainWindow *AWindow, std::function<TTrx *()> ATrx,
                std::function<TRichEditCtrl *()> ALog);
    ~TWindowJobs() override;

    TJobsPane *Pane() const { return FPane; }
    QDockWidget *Dock() const { return FDock; }
    bool IsRunning() const;
    // A running job has orders of this device in flight: nothing may renew its orders now.
    bool Uses(const TDevice *ADev) const;
    // False (and why, in the log) while another job runs or when there is no module.
    bool Run(TWindowJobRequest ARequest);
    // The same for a firmware upgrade: each module proved by its new version.
    bool RunUpgrade(TWindowUpgradeRequest ARequest);
    // An upgrade of one module that ran elsewhere (the upgrade dialog, a plug-in's window) ended:
    // followed as a job, so that the module's new version proves it (or its failure shows).
    bool FollowUpgrade(TUpgradeKind AKind, TDevice *ADev, bool AbTaken, const QString &AsFile,
                       const QString &AsReason);
    // A text a module sent: a Wi-Fi upgrade waits for the module's answer.
    void ModuleText(TDevice *ADev, const QString &AsText);
    // The last job's rows, its retries' rows in place of the ones they retried.
    const std::vector<TJobRecord> &Records() const;
    TJobAction LastAction() const { return FLast.Action; }
    // What started the last job: "save", "import", "eth-upgrade", ...
    QString LastCommand() const;
    QString BackupFolder() const;

    void Stop();
    void Retry();
    void ExportReport();
    void RestoreBackup();
    // The devices are about to go (list cleared, transport changed): a running job stops.
    void DevicesGone();
    void RetranslateCaptions();

    // The modules known now (for retry and restore); the ticked ones (for a restore by hand).
    std::function<std::vector<TDevice *>()> KnownDevices;
    std::function<std::vector<TDevice *>()> TickedDevices;
    // Where backups go: one dated folder per job below it.
    QString sBackupRoot;
    // What an upgrade needs of the window: its upgrade server, its transceiver, the download
    // server program, the waits.
    TUpgradeServices UpgradeServices;
    // Shows the pane and puts the focus on its list (Ctrl+J).
    QAction *ActionJobs;

    // "14 modules: 12 verified, 1 differs, 1 timed out" in the interface language.
    static QString Summary(const std::vector<TJobRecord> &ARecords);

Q_SIGNALS:
    void started();
    void finished();

private:
    // Makes AJob the current job (the one before is deleted from the event loop).
    void Begin(std::unique_ptr<IJobRun> AJob);
    void Refresh();
    void Finished();
    void RetryUpgrade();
    // The last job's targets that did not end ok or verified, found again in the list (with the
    // module as it is now when AbModuleNow).
    std::vector<TJobTarget> NotSucceeded(const std::vector<TJobTarget> &ATargets,
                                         bool AbModuleNow) const;
    bool LaunchUpgrade(const TWindowUpgradeRequest &ARequest,
                       const std::function<void(TUpgradeJobRunner *)> &AStart);
    TDevice *FindDevice(const TJobModule &AModule) const;
    TJobReportHead ReportHead() const;
    bool AllSucceeded() const;
    // Asks before a restore, naming the modules (ADev gives the i-th) and the backup folders.
    bool ConfirmRestore(size_t AiCount, const QStringList &AFolders,
                        const std::function<TDevice *(size_t)> &ADev) const;

    QMainWindow *FWindow;
    std::function<TRichEditCtrl *()> FLog;
    std::function<TTrx *()> FTrxOf;
    QDockWidget *FDock;
    TJobsPane *FPane;
    TTrxJobRunner *FRunner;
    QTimer *FRefresh;
    TWindowJobRequest FLast;
    TWindowUpgradeRequest FLastUpgrade;
    bool FbLastUpgrade = false; // the last job is an upgrade: FLastUpgrade describes it
    std::unique_ptr<IJobRun> FJob;
    TUpgradeJobRunner *FUpgrade = nullptr;          // FJob, when it is an upgrade
    std::vector<std::unique_ptr<IJobRun>> FRetired; // ended jobs, deleted from the event loop
    bool FbStop = false;
    mutable TJobChain FChain; // the last job with its retries
    bool FbRetryNext = false; // the job begun next is a retry of the chain
};
