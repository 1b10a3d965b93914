#include "tools/cli/CliJobs.h"

#include "jobs/uBackupFolder.h"
#include "jobs/uFleetJob.h"
#include "jobs/uJobCommands.h"
#include "jobs/uJobModules.h"
#include "jobs/uJobReport.h"
#include "jobs/uJobResend.h"
#include "jobs/uJobValues.h"
#include "jobs/uSameValueGuard.h"
#include "jobs/uSettingsSheet.h"
#include "model/uDevice.h"
#include "model/uOrder.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliEachOwn.h"
#include "tools/cli/CliReport.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliSignals.h"
#include "tools/cli/CliText.h"
#include "tools/cli/CliUpgradeReport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

namespace {

const QChar CTab = QLatin1Char('\t');

// What one run does, after a retry's report has been read.
struct TJobPlan
{
    TJobAction Action = TJobAction::Apply;
    TJobOptions Options;
    std::vector<TJobSetting> Settings; // diff, apply: the file's; backup: the command words
    std::vector<TJobSetting> Settable; // every command a user can set (the database's)
    QString sRestoreDir;
    bool bRetry = false;
    std::vector<TJobModule> RetryModules; // retry: the modules to try again
    // retry of a restore: per module of RetryModules, the backup the first run took (or empty)
    std::vector<QString> RetryBackupFiles;
    // retry of a job without a file: per module of RetryModules, what it was sent
    std::vector<std::vector<TJobSetting>> RetrySettings;
    // apply with a sheet, --assign-ip or --name: each module its own values
    bool bEachOwn = false;
    TEachOwnRequest EachOwn;
    QHash<QString, TModuleValues> OwnValues; // by MAC, once the search found the modules
    QStringList RowsWithoutModule;
};

// A retry runs what the first run read, or nothing: the file or sheet must be as it was.
bool SameAsFirstRun(const QString &AsReport, const QString &AsFile, const QString &AsSha256,
                    QString &AsError)
{
    QFile file(AsFile);
    const QString now =
        file.open(QIODevice::ReadOnly)
            ? QString::fromLatin1(
                  QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
            : QString();
    if (!AsSha256.isEmpty() && now == AsSha256)
        return true;
    AsError = AsSha256.isEmpty() ? QStringLiteral("\"%1\" keeps no fingerprint of \"%2\"; run the "
                                                  "job again from the file")
                                       .arg(AsReport, AsFile)
                                 : QStringLiteral("\"%1\" changed since the run of \"%2\"; run the "
                                                  "job again from the file")
                                       .arg(AsFile, AsReport);
    return false;
}

TWireCodec CodecOf(const TCliOptions &AOptions)
{
    return AOptions.bSerial ? TWireCodec::System : TWireCodec::Ascii;
}

// From the command database: the commands a backup keeps (every one a user can set) and which
// fields are choices of a list. Without a database a diff or apply still runs, comparing exactly.
bool LoadCommandInfo(const TCliOptions &AOptions, std::vector<TJobSetting> &ASettable,
                     QHash<QString, QList<bool>> &AChoiceFields, QString &AsError)
{
    TOrders orders;
    if (!LoadQueryOrders(DbFileOf(AOptions), orders, AsError))
        return false;
    JobCommandInfo(orders, ASettable, AChoiceFields);
    return true;
}

// A retry of a job without a settings file: the same action with the same options, each module
// getting again what the report says it was sent.
bool PrepareResend(const TCliOptions &AOptions, const TJobReportHead &AOld,
                   const std::vector<TJobRecord> &ARecords, TJobPlan &APlan, TJobReportHead &AHead,
                   QString &AsError)
{
    // Each module gets again what the report kept of it; the file or sheet it came from must
    // still be what the first run read.
    AHead.bEachOwn = AOld.bEachOwn;
    AHead.sFile = AOld.sFile;
    AHead.sSheet = AOld.sSheet;
    AHead.sFileSha256 = AOld.sFileSha256;
    const QString source = !AOld.sSheet.isEmpty() ? AOld.sSheet : AOld.sFile;
    if (!source.isEmpty() && !SameAsFirstRun(AOptions.sFile, source, AOld.sFileSha256, AsError))
        return false;
    TResendPlan resend;
    if (!ResendPlan(AOptions.sFile, AOld, ARecords, CodecOf(AOptions), resend, AsError))
        return false;
    APlan.RetryModules = std::move(resend.Modules);
    APlan.RetrySettings = std::move(resend.Settings);
    APlan.Action = AOld.sAction == JobActionWord(TJobAction::Command) ? TJobAction::Command
                                                                      : TJobAction::Apply;
    APlan.Options.bVerify = AHead.bVerify = AOld.bVerify;
    APlan.Options.bSendAll = AHead.bSendAll = AOld.bSendAll;
    APlan.Options.sBackupRoot = AHead.sBackupRoot = AOld.sBackupRoot;
    APlan.Options.bRestart = AHead.bRestart = AOld.bRestart;
    AHead.sTarget = AOld.sTarget;
    std::vector<TJobSetting> settable;
    if (!LoadCommandInfo(AOptions, settable, APlan.Options.ChoiceFields, AsError))
        return false;
    // A save is read first: each of its commands must be one a user can set. A quick action's
    // line is sent, never read, and an action is what it is for.
    if (APlan.Action == TJobAction::Command)
        return true;
    for (size_t i = 0; i < APlan.RetryModules.size(); ++i) {
        const TJobModule &m = APlan.RetryModules[i];
        const QString where =
            QStringLiteral("\"%1\" for %2").arg(AOptions.sFile, m.sMac.isEmpty() ? m.sIp : m.sMac);
        if (!OnlySettableCommands(APlan.RetrySettings[i], settable, where, AsError))
            return false;
    }
    return true;
}

// Everything that can be checked before a module is disturbed.
bool Prepare(const TCliOptions &AOptions, TJobPlan &APlan, TJobReportHead &AHead, QString &AsError)
{
    TCliCommand command = AOptions.Command;
    QString file = AOptions.sFile;
    QString dir = AOptions.sDir;
    QString sha256; // retry: the file as the first run read it
    APlan.Options.bVerify = AOptions.bVerify;
    APlan.Options.bSendAll = AOptions.bSendAll;
    APlan.Options.sBackupRoot = AOptions.sBackupDir;
    AHead.sTarget = AOptions.sTarget;
    if (command == TCliCommand::Retry) {
        TJobReportHead old;
        std::vector<TJobRecord> records;
        if (!ReadJobReport(AOptions.sFile, old, records, AsError))
            return false;
        if (records.empty()) {
            AsError = QStringLiteral("\"%1\": nothing to retry: the report holds no module (%2)")
                          .arg(AOptions.sFile,
                               old.sStatus.isEmpty() ? QStringLiteral("no status") : old.sStatus);
            return false;
        }
        APlan.bRetry = true;
        if (JobReportKeepsSent(old))
            return PrepareResend(AOptions, old, records, APlan, AHead, AsError);
        for (const TJobRecord &r : records)
            if (!IsJobSuccess(r.State)) {
                APlan.RetryModules.push_back(r.Module);
                APlan.RetryBackupFiles.push_back(r.sBackupFile);
            }
        const QHash<QString, TCliCommand> actions{
            {QStringLiteral("backup"), TCliCommand::Backup},
            {QStringLiteral("diff"), TCliCommand::Diff},
            {QStringLiteral("apply"), TCliCommand::Apply},
            {QStringLiteral("restore"), TCliCommand::Restore}};
        if (!actions.contains(old.sAction)) {
            AsError = QStringLiteral("\"%1\": unknown job \"%2\"").arg(AOptions.sFile, old.sAction);
            return false;
        }
        command = actions.value(old.sAction);
        file = old.sFile;
        dir = old.sBackupRoot;
        APlan.Options.bVerify = old.bVerify;
        APlan.Options.bSendAll = old.bSendAll;
        APlan.Options.sBackupRoot =
            command == TCliCommand::Restore ? old.sBeforeRestoreRoot : old.sBackupRoot;
        AHead.sTarget = old.sTarget;
        sha256 = old.sFileSha256;
    }
    AHead.bVerify = APlan.Options.bVerify;
    AHead.bSendAll = APlan.Options.bSendAll;
    // Which commands may be read at all comes from the database: without it nothing runs.
    if (!LoadCommandInfo(AOptions, APlan.Settable, APlan.Options.ChoiceFields, AsError))
        return false;
    switch (command) {
    case TCliCommand::Backup:
        APlan.Action = TJobAction::Backup;
        APlan.Options.sBackupRoot = dir;
        APlan.Settings = APlan.Settable;
        AHead.sBackupRoot = QFileInfo(dir).absoluteFilePath();
        return true;
    case TCliCommand::Restore:
        APlan.Action = TJobAction::Restore;
        // A restore proves itself: every value is read back.
        APlan.Options.bVerify = AHead.bVerify = true;
        APlan.sRestoreDir = dir;
        AHead.sBackupRoot = QFileInfo(dir).absoluteFilePath();
        if (!APlan.Options.sBackupRoot.isEmpty())
            AHead.sBeforeRestoreRoot = QFileInfo(APlan.Options.sBackupRoot).absoluteFilePath();
        if (!QFileInfo::exists(dir)) {
            AsError = QStringLiteral("backup folder or file \"%1\" not found").arg(dir);
            return false;
        }
        // One module's settings are no backup of several.
        if (QFileInfo(dir).isFile() && AHead.sTarget == QLatin1String("all")) {
            AsError = QStringLiteral("\"%1\" is one module's backup: name that module (its MAC "
                                     "or address), or give a folder")
                          .arg(dir);
            return false;
        }
        return true;
    default:
        break;
    }
    APlan.Action = command == TCliCommand::Diff ? TJobAction::Diff : TJobAction::Apply;
    if (!APlan.Options.sBackupRoot.isEmpty())
        AHead.sBackupRoot = QFileInfo(APlan.Options.sBackupRoot).absoluteFilePath();
    APlan.bEachOwn = !APlan.bRetry && command == TCliCommand::Apply && AOptions.EachOwn();
    // Proof of a restart reads every value back.
    APlan.Options.bRestart = AHead.bRestart = command == TCliCommand::Apply && AOptions.bRestart;
    if (APlan.Options.bRestart)
        APlan.Options.bVerify = AHead.bVerify = true;
    if (APlan.bEachOwn && file.isEmpty())
        return ReadEachOwn(AOptions, CodecOf(AOptions), {}, APlan.Settable, APlan.EachOwn, AHead,
                           AsError);
    AHead.sFile = QFileInfo(file).absoluteFilePath();
    if (!ReadSettingsFile(file, CodecOf(AOptions), APlan.Settings, AsError, &AHead.sFileSha256))
        return false;
    // A retry runs the file the first run read, or nothing.
    if (APlan.bRetry && AHead.sFileSha256 != sha256) {
        AsError = sha256.isEmpty()
                      ? QStringLiteral("\"%1\" keeps no fingerprint of \"%2\"; run the job again "
                                       "from the file")
                            .arg(AOptions.sFile, file)
                      : QStringLiteral("\"%1\" changed since the run of \"%2\"; run the job "
                                       "again from the file")
                            .arg(file, AOptions.sFile);
        return false;
    }
    if (!OnlySettableCommands(APlan.Settings, APlan.Settable, QStringLiteral("\"%1\"").arg(file),
                              AsError))
        return false;
    if (!APlan.bEachOwn)
        return true;
    const QString fileSha = AHead.sFileSha256;
    if (!ReadEachOwn(AOptions, CodecOf(AOptions), APlan.Settings, APlan.Settable, APlan.EachOwn,
                     AHead, AsError))
        return false;
    // A retry checks the file; the sheet's values are kept in the report for each module.
    if (AHead.sSheet.isEmpty())
        AHead.sFileSha256 = fileSha;
    return true;
}

TJobModule JobModule(const TCliModule &AModule)
{
    return TJobModule{AModule.sIp, AModule.sMac, AModule.sName, AModule.sVersion,
                      AModule.bMacRepeated};
}

// "the backup lacks AT+SOCKB, AT+X": what a restore from ABackup leaves as the module has it.
QString BackupLacks(const std::vector<TJobSetting> &ABackup,
                    const std::vector<TJobSetting> &ASettable)
{
    QSet<QString> kept;
    for (const TJobSetting &s : ABackup)
        kept.insert(s.sCmd.toUpper());
    QStringList lacks;
    for (const TJobSetting &s : ASettable)
        if (!kept.contains(s.sCmd.toUpper()))
            lacks << QStringLiteral("AT+") + s.sCmd;
    return lacks.isEmpty()
               ? QString()
               : QStringLiteral("the backup lacks %1").arg(lacks.join(QStringLiteral(", ")));
}

// The job's modules and what each gets. A retry's module the search did not find fails at once;
// a module the search refused (ARefused: its address is shared) is not started.
void AddTargets(TCliSession &ASession, const std::vector<TDevice *> &ADevs,
                const std::vector<TCliResult> &ARefused, const TJobPlan &APlan, TWireCodec ACodec,
                bool AllTarget, TFleetJob &AJob)
{
    std::vector<bool> found(APlan.RetryModules.size(), false);
    std::vector<TJobTarget> targets;
    for (const TCliResult &r : ARefused)
        if (r.State == TCliResult::rsNotStarted)
            targets.push_back(
                TJobTarget{nullptr, JobModule(r.Module), APlan.Settings, QString(), r.sDetail});
    for (TDevice *dev : ADevs) {
        TJobTarget t;
        t.Dev = dev;
        t.Module = JobModule(ASession.ModuleOf(dev));
        targets.push_back(t);
    }
    for (TJobTarget &t : targets) {
        t.Settings = APlan.Settings;
        QString note;
        QString backup = APlan.sRestoreDir;
        if (APlan.bEachOwn) {
            const TModuleValues v = APlan.OwnValues.value(SheetMac(t.Module.sMac));
            t.Settings = v.Settings;
            t.sSkip = v.sSkip;
            if (t.sRefused.isEmpty())
                t.sRefused = v.sNotStarted;
            note = v.sNote;
        }
        if (APlan.bRetry) {
            bool wanted = false;
            for (size_t i = 0; i < APlan.RetryModules.size(); ++i) {
                if (!SameJobModule(APlan.RetryModules[i], t.Module))
                    continue;
                wanted = found[i] = true;
                if (!APlan.RetrySettings.empty())
                    t.Settings = APlan.RetrySettings[i];
                if (i < APlan.RetryBackupFiles.size() && !APlan.RetryBackupFiles[i].isEmpty())
                    backup = APlan.RetryBackupFiles[i];
                // Found by its MAC, the module may be the other one that reports it.
                if (t.sRefused.isEmpty())
                    t.sRefused = AmbiguousModuleReason(APlan.RetryModules[i]);
            }
            if (!wanted)
                continue;
            if (t.sRefused.isEmpty())
                t.sRefused = AmbiguousModuleReason(t.Module);
        }
        if (APlan.Action == TJobAction::Restore && t.sRefused.isEmpty() &&
            AmbiguousModuleReason(t.Module).isEmpty()) {
            QString error;
            const QString file = ChooseBackupFile(backup, t.Module, error);
            t.sBackupFile = file;
            if (file.isEmpty())
                t.sNotStarted = error;
            else if (!ReadSettingsFile(file, ACodec, t.Settings, error) ||
                     !OnlySettableCommands(t.Settings, APlan.Settable,
                                           QStringLiteral("\"%1\"").arg(file), error))
                t.sNotStarted = error;
            else
                note = BackupLacks(t.Settings, APlan.Settable);
        }
        AJob.Add(t, note);
    }
    // A row of the sheet is a module the user means to set: when it did not answer, that is a
    // failure of the job (unless the target named other modules).
    if (APlan.EachOwn.bSheet && AllTarget)
        for (const QString &mac : APlan.RowsWithoutModule) {
            const TSheetRow *row = APlan.EachOwn.Sheet.RowOf(mac);
            AJob.Add(TJobTarget{nullptr, TJobModule{QString(), mac, QString(), QString(), false},
                                row->Settings,
                                QStringLiteral("in the sheet, but did not answer the search"),
                                QString(), QString()});
        }
    for (size_t i = 0; i < APlan.RetryModules.size(); ++i)
        if (!found[i])
            AJob.Add(
                TJobTarget{nullptr, APlan.RetryModules[i],
                           APlan.RetrySettings.empty() ? APlan.Settings : APlan.RetrySettings[i],
                           QStringLiteral("did not answer the search"), QString(), QString()});
}

bool AnyDiffers(const std::vector<TJobRecord> &ARecords)
{
    for (const TJobRecord &r : ARecords)
        for (const TJobChange &c : r.Changes)
            if (c.bDiffers)
                return true;
    return false;
}

QString StateText(const TJobRecord &ARecord)
{
    QString word =
        JobStateWord(ARecord.State).toUpper().replace(QLatin1Char('-'), QLatin1Char(' '));
    return ARecord.sReason.isEmpty()
               ? word
               : word + QStringLiteral(" (%1)").arg(EscapeForLine(ARecord.sReason));
}

// One line per module; a diff adds one line per command that differs.
QString TextReport(TJobAction AAction, const std::vector<TJobRecord> &ARecords)
{
    QString text;
    for (const TJobRecord &r : ARecords) {
        const QString head = EscapeForLine(r.Module.sIp) + CTab +
                             (r.Module.sMac.isEmpty() ? QStringLiteral("-") : r.Module.sMac) + CTab;
        QString state = StateText(r);
        // A backup names the file it wrote, a restore the one it put back.
        if ((AAction == TJobAction::Backup || AAction == TJobAction::Restore) &&
            !r.sBackupFile.isEmpty())
            state += CTab + EscapeForLine(r.sBackupFile);
        text += head + state + QLatin1Char('\n');
        if (AAction != TJobAction::Diff || !IsJobSuccess(r.State))
            continue;
        for (const TJobChange &c : r.Changes)
            if (c.bDiffers)
                text += head + c.sCmd + QStringLiteral(": ") +
                        EscapeForLine(ShownValues(c.sCmd, c.sBefore)) + QStringLiteral(" -> ") +
                        EscapeForLine(ShownValues(c.sCmd, c.sWanted)) + QLatin1Char('\n');
    }
    return text;
}

int Run(const TCliOptions &AOptions, TJobReportHead &AHead, std::vector<TJobRecord> &ARecords,
        TCliReport &AFlags)
{
    TJobPlan plan;
    QString error;
    if (!Prepare(AOptions, plan, AHead, error))
        return RefuseRun(AHead.sMessage, error);
    AHead.sAction = JobActionWord(plan.Action);
    if (plan.bRetry && plan.RetryModules.empty()) {
        AHead.sMessage = QStringLiteral("every module of the report ended ok or verified");
        CliMessage(AHead.sMessage);
        return CExitOk;
    }

    TCliSession session(AOptions);
    if (!session.Open(error))
        return RefuseRun(AHead.sMessage, error);
    // A signal ends the job between two answers: the modules not ended are cancelled and the
    // report still goes out.
    TCliSignalGuard guard([&session](int) { session.Interrupt(); });
    TCliOptions search = AOptions;
    if (plan.bRetry)
        search.sTarget = QStringLiteral("all"); // modules are picked from the report
    std::vector<TDevice *> devs;
    const int found = FindTargets(session, search, devs, AFlags);
    // Modules that may not be sent to still get their records (not started), also when they
    // are all there is.
    const bool refusedOnly = found == CExitFailed && !AFlags.Results.empty();
    if (found != CExitOk && !refusedOnly && !(plan.bRetry && AFlags.bNotFound)) {
        AHead.sMessage = AFlags.sMessage;
        return found;
    }
    if (plan.bEachOwn) {
        std::vector<TJobModule> targets;
        for (TDevice *dev : devs)
            targets.push_back(JobModule(session.ModuleOf(dev)));
        if (!PlanEachOwn(session, targets, plan.EachOwn, plan.OwnValues, plan.RowsWithoutModule,
                         error)) {
            AFlags.bRefused = true;
            RefuseRun(AHead.sMessage, error);
            return CExitUsage;
        }
    }
    QString same;
    if (plan.Action == TJobAction::Apply && !plan.bRetry && !AOptions.bAllowSame) {
        std::vector<std::vector<TJobSetting>> own;
        for (const TModuleValues &v : plan.OwnValues)
            if (v.sSkip.isEmpty() && v.sNotStarted.isEmpty())
                own.push_back(v.Settings);
        same = plan.bEachOwn ? SameAcrossModules(own) : SameForSeveral(plan.Settings, devs.size());
    }
    if (!same.isEmpty()) {
        AFlags.bRefused = true;
        RefuseRun(AHead.sMessage, same);
        return CExitUsage;
    }
    if (AOptions.bSerial && !EnterConfig(session, devs.front(), AOptions, AFlags)) {
        AHead.sMessage = AFlags.sMessage;
        return CExitFailed;
    }

    if (plan.Options.bRestart)
        plan.Options.FindAgain = SessionFindAgain(session, AOptions.iProofWaitS);
    TFleetJob job(plan.Action, plan.Options, [&session](const std::vector<TJobBatch> &ABatches) {
        std::vector<TCliJob> jobs;
        for (const TJobBatch &b : ABatches)
            jobs.push_back(TCliJob{b.Dev, b.Orders});
        session.RunOrders(jobs);
    });
    AddTargets(session, devs, AFlags.Results, plan, CodecOf(AOptions),
               search.sTarget == QLatin1String("all"), job);
    job.Run([&session] { return session.Interrupted() || session.PortGone(); });
    if (AOptions.bSerial && !ExitConfig(session, devs.front(), AOptions))
        AHead.sMessage = QStringLiteral("the module did not confirm leaving configuration mode");
    if (session.PortGone())
        AHead.sMessage = QStringLiteral("serial port %1 disappeared").arg(AOptions.Serial.sComName);
    AHead.sBackupFolder = job.BackupFolder();
    ARecords = job.Records();
    if (!job.BackupFolder().isEmpty())
        CliMessage(QStringLiteral("backup in %1").arg(job.BackupFolder()));
    if (plan.Action == TJobAction::Backup && !AOptions.sSheetOut.isEmpty() &&
        !WriteBackupSheet(AOptions.sSheetOut, ARecords, error)) {
        AHead.sMessage = error;
        CliMessage(error);
    }
    CliMessage(JobSummary(ARecords));
    if (guard.Caught() != 0) {
        AFlags.bInterrupted = true;
        AHead.sMessage = QStringLiteral("ended by signal %1").arg(guard.Caught());
        CliMessage(AHead.sMessage);
        return CExitSignalBase + guard.Caught();
    }
    // As diff(1): a difference found is no success, so a script cannot take it for "in step".
    if (plan.Action == TJobAction::Diff && AnyDiffers(ARecords))
        return CExitFailed;
    const bool succeeded = AHead.bEachOwn ? EachOwnSucceeded(ARecords) : job.AllSucceeded();
    return succeeded && AHead.sMessage.isEmpty() ? CExitOk : CExitFailed;
}

QString DocumentStatus(const TCliReport &AFlags, const TJobReportHead &AHead,
                       const std::vector<TJobRecord> &ARecords, int AiExit)
{
    if (AFlags.bRefused)
        return QStringLiteral("refused");
    if (AFlags.bInterrupted)
        return QStringLiteral("interrupted");
    if (AFlags.bNotFound && ARecords.empty())
        return QStringLiteral("not-found");
    // A diff whose every module was read and some differ: nothing failed.
    if (AHead.sAction == JobActionWord(TJobAction::Diff) && AHead.sMessage.isEmpty() &&
        AllJobRecordsSucceeded(ARecords) && AnyDiffers(ARecords))
        return QStringLiteral("differs");
    return AiExit == CExitOk ? QStringLiteral("ok") : QStringLiteral("failed");
}

} // namespace

int RunCliJob(const TCliOptions &AOptions)
{
    if (AOptions.Command == TCliCommand::Retry) {
        TJobReportHead old;
        std::vector<TJobRecord> records;
        QString error;
        if (ReadJobReport(AOptions.sFile, old, records, error) && IsUpgradeReport(old))
            return RetryUpgrade(AOptions, old, records);
    }
    TJobReportHead head;
    head.sCommand = CliCommandName(AOptions.Command);
    std::vector<TJobRecord> records;
    TCliReport flags;
    int status = Run(AOptions, head, records, flags);
    head.sStatus = DocumentStatus(flags, head, records, status);
    if (!AOptions.sReportFile.isEmpty()) {
        QString error;
        if (!WriteJobReport(AOptions.sReportFile, head, records, error)) {
            CliMessage(error);
            if (status == CExitOk)
                status = CExitFailed;
        }
    }
    const QByteArray out =
        AOptions.bJson ? QJsonDocument(JobReportJson(head, records)).toJson(QJsonDocument::Indented)
                       : TextReport(head.sAction == QLatin1String("diff")      ? TJobAction::Diff
                                    : head.sAction == QLatin1String("backup")  ? TJobAction::Backup
                                    : head.sAction == QLatin1String("restore") ? TJobAction::Restore
                                                                               : TJobAction::Apply,
                                    records)
                             .toUtf8();
    if (!WriteStdout(out) || !StdoutOk()) {
        CliMessage(QStringLiteral("the output could not be written to stdout"));
        if (status == CExitOk)
            status = CExitFailed;
    }
    return status;
}
