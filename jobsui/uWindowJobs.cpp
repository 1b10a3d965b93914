/*
 * Runs the window's jobs one at a time and shows them in the jobs pane. Settings jobs go through
 * Run and the transceiver runner, upgrades through LaunchUpgrade and an upgrade runner; both end
 * up in FJob. The request is stored first (FLast or FLastUpgrade, FbLastUpgrade telling which),
 * then Begin puts the job in place, and after that it is started, as it may end at once. A timer
 * refreshes the pane until Finished logs the result. A finished job stays in FJob, so that retry,
 * report and restore can use its records, which FChain merges with those of the runs before.
 */
#include "jobsui/uWindowJobs.h"

#include "jobs/uBackupFolder.h"
#include "jobs/uJobModules.h"
#include "jobsui/uJobsPane.h"
#include "jobsui/uTrxJobRunner.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "transport/uTRX.h"
#include "ui/uDialogs.h"
#include "ui/uJobsResStr.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>
#include <QTreeWidget>

namespace {
constexpr int CRefreshMs = 200;
} // namespace

TJobModule JobModuleOf(const TDevice *ADev)
{
    return TJobModule{ADev->DsIp(), ADev->DsMac(), ADev->DsName(), ADev->DsVer(),
                      ADev->HasConflict(ckMac)};
}

TWindowJobs::TWindowJobs(QMainWindow *AWindow, std::function<TTrx *()> ATrx,
                         std::function<TRichEditCtrl *()> ALog)
    : QObject(AWindow), FWindow(AWindow), FLog(std::move(ALog))
{
    FDock = new QDockWidget(AWindow);
    FDock->setObjectName(QStringLiteral("dockJobs"));
    FDock->setAccessibleDescription(FDock->objectName());
    FPane = new TJobsPane(FDock);
    FDock->setWidget(FPane);
    AWindow->addDockWidget(Qt::BottomDockWidgetArea, FDock);
    // Shown when the first job starts; the window's view menu can bring it back.
    FDock->hide();
    // Ctrl+J from anywhere in the window: the pane, its list focused.
    ActionJobs = new QAction(this);
    ActionJobs->setObjectName(QStringLiteral("ActionJobs"));
    ActionJobs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    ActionJobs->setShortcutContext(Qt::WindowShortcut);
    AWindow->addAction(ActionJobs);
    connect(ActionJobs, &QAction::triggered, this, [this] {
        FDock->show();
        FDock->raise();
        FPane->List()->setFocus(Qt::ShortcutFocusReason);
    });
    // Copied before the next line moves ATrx away; the other way round Run would have no
    // transceiver to ask about shared addresses.
    FTrxOf = ATrx;
    FRunner = new TTrxJobRunner(std::move(ATrx), this);
    FRefresh = new QTimer(this);
    FRefresh->setInterval(CRefreshMs);
    connect(FRefresh, &QTimer::timeout, this, &TWindowJobs::Refresh);
    connect(FPane, &TJobsPane::retryRequested, this, &TWindowJobs::Retry);
    connect(FPane, &TJobsPane::exportRequested, this, &TWindowJobs::ExportReport);
    connect(FPane, &TJobsPane::restoreRequested, this, &TWindowJobs::RestoreBackup);
    connect(FPane, &TJobsPane::stopRequested, this, &TWindowJobs::Stop);
    RetranslateCaptions();
}

// Deleted by hand because FJob, a member, is destroyed before QObject deletes its children.
TWindowJobs::~TWindowJobs()
{
    // The runner (a child) must not call back into a job being destroyed.
    delete FRunner;
    FRunner = nullptr;
}

bool TWindowJobs::IsRunning() const
{
    return FJob && !FJob->Finished();
}

bool TWindowJobs::Uses(const TDevice *ADev) const
{
    if (!IsRunning() || ADev == nullptr)
        return false;
    if (FUpgrade != nullptr)
        return FUpgrade->Uses(ADev);
    for (const TJobTarget &t : FLast.Targets)
        if (t.Dev == ADev)
            return true;
    return false;
}

// The records of a retry are merged with those of the runs before it, so an index here may differ
// from one into FJob->Records(). The static empty list gives the reference something to refer to
// before the first job.
const std::vector<TJobRecord> &TWindowJobs::Records() const
{
    static const std::vector<TJobRecord> none;
    return FJob ? FChain.Merge(FJob->Records()) : none;
}

QString TWindowJobs::BackupFolder() const
{
    return FJob ? FJob->BackupFolder() : QString();
}

QString TWindowJobs::LastCommand() const
{
    return FbLastUpgrade ? UpgradeCommandWord(FLastUpgrade.Kind) : FLast.sCommand;
}

// Puts the job in place without starting it. The caller must have stored its request by then,
// since the chain takes command and file from it. On a retry the chain first takes over the merged
// records, which needs the old job still in FJob. The stop flag is cleared so that an earlier stop
// does not end the new job.
void TWindowJobs::Begin(std::unique_ptr<IJobRun> AJob)
{
    if (FbRetryNext && FJob)
        FChain.Continue(Records(), QDateTime::currentDateTime());
    else
        FChain.Start(LastCommand(), FbLastUpgrade ? FLastUpgrade.sFile : FLast.sFile,
                     QDateTime::currentDateTime());
    FbRetryNext = false;
    // The old job may be on the stack (a job started from the end of another): it goes later.
    if (FJob) {
        FRetired.push_back(std::move(FJob));
        QTimer::singleShot(0, this, [this] { FRetired.clear(); });
    }
    FJob = std::move(AJob);
    FbStop = false;
    FPane->SetTitle(FChain.Title());
    FPane->SetRecords(Records());
    Refresh();
    FPane->SetRunning(true);
    FDock->show();
    FDock->raise();
    FRefresh->start();
    Q_EMIT started();
}

// Refusals come before any state is touched, so the last job stays available for retry and report.
// True means that the job was started, not that it succeeded.
bool TWindowJobs::Run(TWindowJobRequest ARequest)
{
    TRichEditCtrl *log = FLog();
    if (IsRunning()) {
        if (log != nullptr)
            log->AddWarn(GetResStr(resJobBusy));
        return false;
    }
    if (ARequest.Targets.empty())
        return false;
    FLast = ARequest;
    FbLastUpgrade = false;
    // If set, it points to the old job, which Begin retires and which is deleted soon after.
    FUpgrade = nullptr;
    auto job = std::make_unique<TFleetJob>(
        ARequest.Action, ARequest.Options,
        [this](const std::vector<TJobBatch> &ABatches, std::function<void()> ADone) {
            FRunner->Start(ABatches, std::move(ADone));
        });
    // Nothing goes to an address another listed module answers from: such a module is not
    // started, with the reason in its record.
    TTrx *trx = FTrxOf ? FTrxOf() : nullptr;
    for (TJobTarget t : ARequest.Targets) {
        if (trx != nullptr && t.Dev != nullptr && t.sRefused.isEmpty())
            t.sRefused = trx->Devices().WhyNotAddressable(t.Dev);
        job->Add(t);
    }
    TFleetJob *fleet = job.get();
    Begin(std::move(job));
    // Started after Begin, because a job with nothing to send may call Finished from inside Start,
    // which needs FJob and the pane set up.
    fleet->Start([this] { return FbStop; }, [this] { Finished(); });
    return true;
}

bool TWindowJobs::RunUpgrade(TWindowUpgradeRequest ARequest)
{
    const QString line = GetResStr(resJobUpgradeStarted)
                             .arg(ARequest.Targets.size())
                             .arg(QFileInfo(ARequest.sFile).absoluteFilePath());
    return LaunchUpgrade(ARequest, [this, line](TUpgradeJobRunner *ARunner) {
        if (TRichEditCtrl *log = FLog())
            log->AddHint(line);
        ARunner->Start();
    });
}

// Makes a job of an upgrade that has already ended, with ADev as its one target; nothing is
// transferred. It tests for a running job itself, to log a hint of its own in place of
// LaunchUpgrade's warning.
bool TWindowJobs::FollowUpgrade(TUpgradeKind AKind, TDevice *ADev, bool AbTaken,
                                const QString &AsFile, const QString &AsReason)
{
    if (ADev == nullptr)
        return false;
    if (IsRunning()) {
        if (TRichEditCtrl *log = FLog())
            log->AddHint(GetResStr(resJobUpgradeNotFollowed).arg(ADev->DsMac()));
        return false;
    }
    TWindowUpgradeRequest request;
    request.Kind = AKind;
    request.sFile = AsFile;
    request.Targets.push_back(TJobTarget{ADev, JobModuleOf(ADev), {}, QString(), QString()});
    return LaunchUpgrade(request, [AbTaken, AsReason](TUpgradeJobRunner *ARunner) {
        ARunner->StartAfter(AbTaken, AsReason);
    });
}

bool TWindowJobs::LaunchUpgrade(const TWindowUpgradeRequest &ARequest,
                                const std::function<void(TUpgradeJobRunner *)> &AStart)
{
    if (IsRunning()) {
        if (TRichEditCtrl *log = FLog())
            log->AddWarn(GetResStr(resJobBusy));
        return false;
    }
    if (ARequest.Targets.empty())
        return false;
    FLastUpgrade = ARequest;
    FbLastUpgrade = true;
    auto runner = std::make_unique<TUpgradeJobRunner>(ARequest.Kind, ARequest.sFile,
                                                      ARequest.Targets, UpgradeServices);
    TUpgradeJobRunner *upgrade = runner.get();
    // Connected before AStart: with all targets skipped, finished() can come from inside it.
    connect(upgrade, &TUpgradeJobRunner::finished, this, &TWindowJobs::Finished);
    FUpgrade = upgrade;
    Begin(std::move(runner));
    AStart(upgrade);
    return true;
}

void TWindowJobs::ModuleText(TDevice *ADev, const QString &AsText)
{
    if (FUpgrade != nullptr && IsRunning())
        FUpgrade->ModuleText(ADev, AsText);
}

void TWindowJobs::Refresh()
{
    if (!FJob)
        return;
    const IJobRun *job = FJob.get();
    const std::vector<TJobRecord> &records = Records();
    FPane->Update(records, [this, job](size_t i) {
        // A negative index marks a row that is not part of the present run and shows as 100. If
        // just the third of three modules is retried, rows 0 and 1 are such rows and row 2 takes
        // its progress from record 0 of the job.
        const int from = FChain.JobIndex(i);
        return from < 0 ? 100 : job->Progress(size_t(from));
    });
    FPane->SetSummary(Summary(records));
}

void TWindowJobs::Finished()
{
    FRefresh->stop();
    Refresh();
    FPane->SetRunning(false);
    if (TRichEditCtrl *log = FLog()) {
        if (!FJob->BackupFolder().isEmpty())
            log->AddHint(GetResStr(resJobBackupIn).arg(FJob->BackupFolder()));
        const QString line = Summary(Records());
        AllSucceeded() ? log->AddOk(line) : log->AddWarn(line);
    }
    Q_EMIT finished();
}

void TWindowJobs::Stop()
{
    if (!IsRunning())
        return;
    if (FUpgrade != nullptr) {
        FUpgrade->Stop();
        return;
    }
    // Set before Abort, which ends the batch and calls back into the job at once: the job has to
    // find the stop test true, or it could go on with its next batch.
    FbStop = true;
    FRunner->Abort();
}

// To be called while the devices still exist, as stopping clears their queues.
void TWindowJobs::DevicesGone()
{
    Stop();
}

// Looks the module up by what it is, not by its old pointer, since the list may have been rebuilt
// after the job. The first match wins; null means that it is gone or that no list is set.
TDevice *TWindowJobs::FindDevice(const TJobModule &AModule) const
{
    if (!KnownDevices)
        return nullptr;
    for (TDevice *dev : KnownDevices())
        if (SameJobModule(JobModuleOf(dev), AModule))
            return dev;
    return nullptr;
}

void TWindowJobs::Retry()
{
    if (IsRunning() || !FJob)
        return;
    if (FbLastUpgrade) {
        RetryUpgrade();
        return;
    }
    TWindowJobRequest retry = FLast;
    retry.Targets = NotSucceeded(FLast.Targets, false);
    if (retry.Targets.empty()) {
        if (TRichEditCtrl *log = FLog())
            log->AddHint(GetResStr(resJobNothingToRetry));
        return;
    }
    retry.Options.Now = QDateTime();
    // Tells Begin to continue the chain. Cleared again afterwards because Run may refuse before it
    // reaches Begin, and the next new job would then count as a retry.
    FbRetryNext = true;
    Run(retry);
    FbRetryNext = false;
}

// Goes by the records of the last run alone, not the merged ones, because their order is that of
// ATargets. Modules that succeeded earlier are no longer among them: if two of five failed, the
// retry's request has those two, and a second retry chooses among them. AbModuleNow replaces the
// recorded identity with the present one, which an upgrade needs to compare versions.
std::vector<TJobTarget> TWindowJobs::NotSucceeded(const std::vector<TJobTarget> &ATargets,
                                                  bool AbModuleNow) const
{
    std::vector<TJobTarget> again;
    const std::vector<TJobRecord> &records = FJob->Records();
    for (size_t i = 0; i < records.size() && i < ATargets.size(); ++i) {
        if (IsJobSuccess(records[i].State))
            continue;
        TJobTarget t = ATargets[i];
        t.Dev = FindDevice(t.Module);
        if (t.Dev != nullptr && AbModuleNow)
            t.Module = JobModuleOf(t.Dev);
        // A module gone from the list is said so, not silently left out.
        t.sNotStarted = t.Dev == nullptr ? GetResStr(resJobNotFound) : QString();
        // Found again by its MAC, it may be the other module that reports it.
        t.sRefused = AmbiguousModuleReason(t.Module);
        if (t.sRefused.isEmpty() && t.Dev != nullptr)
            t.sRefused = AmbiguousModuleReason(JobModuleOf(t.Dev));
        again.push_back(t);
    }
    return again;
}

void TWindowJobs::RetryUpgrade()
{
    TWindowUpgradeRequest retry = FLastUpgrade;
    // The version now is the one the retry must see changed.
    retry.Targets = NotSucceeded(FLastUpgrade.Targets, true);
    if (retry.Targets.empty()) {
        if (TRichEditCtrl *log = FLog())
            log->AddHint(GetResStr(resJobNothingToRetry));
        return;
    }
    FbRetryNext = true;
    RunUpgrade(retry);
    FbRetryNext = false;
}

// Judges the merged records, so a module put right by a retry counts as succeeded. Without a job
// the answer is false.
bool TWindowJobs::AllSucceeded() const
{
    for (const TJobRecord &r : Records())
        if (!IsJobSuccess(r.State))
            return false;
    return FJob != nullptr;
}

TJobReportHead TWindowJobs::ReportHead() const
{
    TJobReportHead head;
    head.sCommand = FLast.sCommand;
    head.sAction = JobActionWord(FLast.Action);
    head.sStatus = AllSucceeded() ? QStringLiteral("ok") : QStringLiteral("failed");
    head.sTarget = QStringLiteral("window");
    head.sFile = FLast.sFile.isEmpty() ? QString() : QFileInfo(FLast.sFile).absoluteFilePath();
    head.sBackupRoot = FLast.Options.sBackupRoot.isEmpty()
                           ? QString()
                           : QFileInfo(FLast.Options.sBackupRoot).absoluteFilePath();
    head.sBackupFolder = BackupFolder();
    head.bVerify = FLast.Options.bVerify;
    head.bSendAll = FLast.Options.bSendAll;
    // The head is begun anew, so that backup paths and options of an earlier settings job do not
    // get into an upgrade's report.
    if (FbLastUpgrade) {
        // Read back by the command line's retry as its own upgrade's report.
        head = TJobReportHead{};
        head.sCommand = head.sAction = UpgradeCommandWord(FLastUpgrade.Kind);
        head.sStatus = AllSucceeded() ? QStringLiteral("ok") : QStringLiteral("failed");
        head.sTarget = QStringLiteral("window");
        head.sFile = QFileInfo(FLastUpgrade.sFile).absoluteFilePath();
    }
    return head;
}

void TWindowJobs::ExportReport()
{
    TRichEditCtrl *log = FLog();
    if (!FJob || IsRunning()) {
        if (log != nullptr && !FJob)
            log->AddWarn(GetResStr(resJobNoReport));
        return;
    }
    const QString name = TDialogs::SaveFileName(FWindow, GetResStr(resCptJobsExport), QString(),
                                                QStringLiteral("JSON (*.json);;CSV (*.csv)"));
    if (name.isEmpty())
        return;
    QString error;
    if (!WriteJobReport(name, ReportHead(), Records(), error)) {
        TDialogs::Error(FWindow, error);
        return;
    }
    if (log != nullptr)
        log->AddOk(GetResStr(resJobReportWritten).arg(QFileInfo(name).absoluteFilePath()));
}

// Collects pairs of device and backup, asks the user, and runs the result as a job of its own. The
// backups come from the records of the last job where it has them, otherwise from a folder picked
// by hand for the ticked modules.
void TWindowJobs::RestoreBackup()
{
    if (IsRunning())
        return;
    struct TFrom
    {
        TDevice *Dev;
        QString sFile; // the module's backup; empty: looked for in the folder
    };
    std::vector<TFrom> from;
    QStringList folders;
    if (FJob) {
        // Each module from the earliest backup of the job and its retries.
        for (const TJobRecord &r : Records()) {
            TDevice *dev = FindDevice(r.Module);
            if (dev == nullptr || r.sBackupFile.isEmpty())
                continue;
            from.push_back({dev, r.sBackupFile});
            const QString folder = QFileInfo(r.sBackupFile).absolutePath();
            if (!folders.contains(folder))
                folders << folder;
        }
    }
    if (from.empty()) {
        // No backup of the last job: one chosen by hand, for the ticked modules.
        const QString file = TDialogs::OpenFileName(FWindow, GetResStr(resJobNoBackup), sBackupRoot,
                                                    QStringLiteral("*.txt"));
        if (file.isEmpty())
            return;
        // The chosen file just names the folder; the file of each module is looked for there
        // further down.
        folders = QStringList{QFileInfo(file).absolutePath()};
        if (TickedDevices)
            for (TDevice *dev : TickedDevices())
                from.push_back({dev, QString()});
    }
    if (from.empty() ||
        !ConfirmRestore(from.size(), folders, [&from](size_t i) { return from[i].Dev; }))
        return;
    TWindowJobRequest request;
    request.Action = TJobAction::Restore;
    request.sCommand = QStringLiteral("restore");
    request.sFile = folders.value(0);
    // A restore proves itself: every value is read back.
    request.Options.bVerify = true;
    request.Options.ChoiceFields = FLast.Options.ChoiceFields;
    for (const TFrom &f : from) {
        TJobTarget t;
        t.Dev = f.Dev;
        t.Module = JobModuleOf(f.Dev);
        QString error;
        // The job's own backup of the module, or its file in the folder chosen by hand.
        QString file = f.sFile;
        if (file.isEmpty())
            file = ChooseBackupFile(folders.value(0), t.Module, error);
        else if (!QFileInfo::exists(file))
            error = QStringLiteral("the backup %1 is gone").arg(QDir::toNativeSeparators(file));
        t.sBackupFile = file;
        // A module whose backup cannot be had stays in the request with the reason, so that the
        // job's records show it.
        if (!error.isEmpty() || file.isEmpty())
            t.sNotStarted = error;
        else if (!ReadSettingsFile(file, TWireCodec::Ascii, t.Settings, error))
            t.sNotStarted = error;
        request.Targets.push_back(t);
    }
    // Run tests for a running job again, which matters because the dialogs let the event loop run.
    // It also makes this restore the last job, so a later retry repeats the restore.
    Run(request);
}

// Lists up to eight modules and counts the rest: with 11 there are 8 names and a closing text with
// 11 - 8 = 3. An answer other than Yes means no.
bool TWindowJobs::ConfirmRestore(size_t AiCount, const QStringList &AFolders,
                                 const std::function<TDevice *(size_t)> &ADev) const
{
    // The modules by name: a restore puts back old values, so the user sees which before.
    constexpr size_t CNamed = 8;
    QStringList names;
    for (size_t i = 0; i < AiCount && i < CNamed; ++i) {
        const TDevice *dev = ADev(i);
        names << QStringLiteral("%1 %2").arg(dev->DsIp(), dev->DsMac());
    }
    if (AiCount > CNamed)
        names << GetResStr(resJobRestoreMore).arg(AiCount - CNamed);
    // Folders and names go in by one arg call, so a percent sign with a digit in a folder name is
    // not taken for the placeholder of the names.
    const QString text =
        GetResStr(resJobRestoreAsk)
            .arg(AiCount)
            .arg(AFolders.join(QStringLiteral(", ")), names.join(QStringLiteral(", ")));
    return TDialogs::Message(FWindow, QMessageBox::Question, GetResStr(resCptJobsRestore), text,
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString TWindowJobs::Summary(const std::vector<TJobRecord> &ARecords)
{
    return JobSummary(ARecords, &TJobsPane::StateText,
                      GetResStr(ARecords.size() == 1 ? resJobModule : resJobModules));
}

// The summary is built from translated words, and for a finished job no timer would renew it, so
// it is set here together with the title.
void TWindowJobs::RetranslateCaptions()
{
    FDock->setWindowTitle(GetResStr(resCptJobs));
    ActionJobs->setText(GetResStr(resCptJobs));
    FPane->RetranslateCaptions();
    if (FJob) {
        FPane->SetTitle(FChain.Title());
        FPane->SetSummary(Summary(Records()));
    }
}
