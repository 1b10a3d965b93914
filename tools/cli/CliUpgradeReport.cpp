/*
 * Translates upgrade results into job records, sums them up for the user and writes them to a
 * report file on request. From such a report RetryUpgrade rebuilds the command, picks the modules
 * that did not succeed, searches for them again and runs the upgrade on those found. The retry's
 * results take the same way into a new report, so that it can be retried in turn.
 */
#include "tools/cli/CliUpgradeReport.h"

#include "jobs/uFleetJob.h"
#include "jobs/uJobReport.h"
#include "jobs/uUpgradeRecord.h"
#include "model/uDevice.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliEthUpgrade.h"
#include "tools/cli/CliSession.h"
#include "tools/cli/CliText.h"
#include "tools/cli/CliWifi.h"

#include <QFileInfo>

namespace {

// The upgrade's result in the jobs' words: an upgrade proved by the new version is verified.
TJobState JobStateOf(const TCliResult &AResult)
{
    switch (AResult.State) {
    case TCliResult::rsOk:
        // ProveUpgrades stores this key, so an ok result without it was accepted but not proved.
        return AResult.Extra.contains(QStringLiteral("versionAfter")) ? TJobState::Verified
                                                                      : TJobState::Ok;
    case TCliResult::rsFailed:
        return TJobState::Failed;
    case TCliResult::rsTimedOut:
        return TJobState::TimedOut;
    case TCliResult::rsSkipped:
        return TJobState::Skipped;
    case TCliResult::rsNotStarted:
        return TJobState::NotStarted;
    case TCliResult::rsInterrupted:
        // An interrupted upgrade leaves the switch and counts as Cancelled.
        break;
    }
    return TJobState::Cancelled;
}

TJobRecord RecordOf(const TCliResult &AResult)
{
    const TCliModule &m = AResult.Module;
    TJobRecord record =
        NewUpgradeRecord(TJobModule{m.sIp, m.sMac, m.sName, m.sVersion, m.bMacRepeated});
    record.State = JobStateOf(AResult);
    record.sReason = AResult.sDetail;
    record.sReply = AResult.sReply;
    record.Started = AResult.Started;
    record.Finished = AResult.Finished;
    // The version must be the first change NewUpgradeRecord makes; front() on an empty list is
    // undefined.
    TJobChange &version = record.Changes.front();
    if (AResult.Extra.contains(QStringLiteral("versionAfter"))) {
        version.sAfter = AResult.Extra.value(QStringLiteral("versionAfter")).toString();
        // The key can be there with an empty value, when the module was not found again; then
        // nothing was read back.
        version.bReadBack = !version.sAfter.isEmpty();
    }
    version.bSent = AResult.State == TCliResult::rsOk;
    return record;
}

} // namespace

bool WriteUpgradeReport(const TCliOptions &AOptions, const TCliReport &AReport, QString &AsError)
{
    std::vector<TJobRecord> records;
    for (const TCliResult &r : AReport.Results)
        records.push_back(RecordOf(r));
    // The summary appears even when no report file was asked for.
    if (!records.empty())
        CliMessage(JobSummary(records));
    if (AOptions.sReportFile.isEmpty())
        return true;
    TJobReportHead head;
    head.sCommand = AReport.sCommand;
    head.sAction = AReport.sCommand;
    head.sStatus = OverallStatus(AReport);
    head.sMessage = AReport.sMessage;
    head.sTarget = AOptions.sTarget;
    // The absolute path lets a retry started in another directory find the same firmware file.
    head.sFile =
        AOptions.sFile.isEmpty() ? QString() : QFileInfo(AOptions.sFile).absoluteFilePath();
    return WriteJobReport(AOptions.sReportFile, head, records, AsError);
}

bool IsUpgradeReport(const TJobReportHead &AHead)
{
    return AHead.sAction == CliCommandName(TCliCommand::WifiUpgrade) ||
           AHead.sAction == CliCommandName(TCliCommand::EthUpgrade);
}

namespace {

bool SameMac(const TDevice *ADev, const TJobModule &AModule)
{
    // Without the first test two modules lacking a MAC would compare as equal.
    return !AModule.sMac.isEmpty() && ADev->DsMac().compare(AModule.sMac, Qt::CaseInsensitive) == 0;
}

// The upgrade itself, on the modules found again; false when it could not begin.
int RunUpgradeOn(const TCliOptions &AOptions, const std::vector<TJobModule> &AModules,
                 TCliReport &AReport)
{
    const bool wifi = AOptions.Command == TCliCommand::WifiUpgrade;
    QString error;
    // Checked before the session opens, so an unusable file ends the run without any network
    // traffic.
    if (!CheckUpgradeFile(AOptions, error))
        return RefuseRun(AReport.sMessage, error);
    // The session keeps a reference to AOptions, which must therefore outlive it.
    TCliSession session(AOptions);
    if (!session.Open(error))
        return RefuseRun(AReport.sMessage, error);
    std::vector<TDevice *> found;
    // Refusals from the search for "all" are kept apart, because they may concern modules that are
    // not in the old report. Only those matching a wanted MAC are carried over below.
    TCliReport search;
    FindTargets(session, AOptions, found, search); // "all": none found is said per module below
    std::vector<TDevice *> devs;
    for (const TJobModule &m : AModules) {
        const auto it = std::find_if(found.begin(), found.end(),
                                     [&m](const TDevice *d) { return SameMac(d, m); });
        if (it != found.end()) {
            devs.push_back(*it);
            continue;
        }
        TCliResult r;
        r.Module.sIp = m.sIp;
        r.Module.sMac = m.sMac;
        r.Module.sName = m.sName;
        r.Module.sVersion = m.sVersion;
        r.Module.bMacRepeated = m.bMacRepeated;
        r.State = TCliResult::rsFailed;
        r.sDetail = QStringLiteral("did not answer the search");
        for (const TCliResult &refused : search.Results)
            if (refused.Module.sMac.compare(m.sMac, Qt::CaseInsensitive) == 0) {
                r.State = refused.State; // found, but nothing may be sent to it
                r.sDetail = refused.sDetail;
            }
        AReport.Results.push_back(r);
    }
    // Each module not found already has its result in AReport, so the status alone is enough here.
    if (devs.empty())
        return CExitFailed;
    const int status = wifi ? RunWifiUpgrade(session, AOptions, devs, AReport)
                            : RunEthUpgrade(session, AOptions, devs, AReport);
    if (session.Interrupted())
        AReport.bInterrupted = true;
    // One module that did not answer makes the whole run fail, even when the upgrade of the others
    // succeeded.
    return AllOk(AReport.Results) ? status : CExitFailed;
}

} // namespace

int RetryUpgrade(const TCliOptions &AOptions, const TJobReportHead &AOld,
                 const std::vector<TJobRecord> &ARecords)
{
    TCliOptions options = AOptions;
    // Any action but the Wi-Fi one is taken as the Ethernet upgrade, so IsUpgradeReport has to
    // hold for AOld before this call.
    options.Command = AOld.sAction == CliCommandName(TCliCommand::WifiUpgrade)
                          ? TCliCommand::WifiUpgrade
                          : TCliCommand::EthUpgrade;
    options.sFile = AOld.sFile;
    options.sTarget = QStringLiteral("all"); // the modules are picked from the report
    TCliReport report;
    report.sCommand = CliCommandName(options.Command);
    std::vector<TJobModule> modules;
    // Modules that succeeded are left out and not sent the firmware again.
    for (const TJobRecord &r : ARecords)
        if (!IsJobSuccess(r.State))
            modules.push_back(r.Module);
    int status = CExitOk;
    if (modules.empty()) {
        report.sMessage = QStringLiteral("every module of the report ended ok or verified");
        CliMessage(report.sMessage);
    } else if (options.bSerial) {
        report.sMessage = QStringLiteral("an upgrade is retried over the network only");
        CliMessage(report.sMessage);
        status = CExitFailed;
    } else {
        status = RunUpgradeOn(options, modules, report);
    }
    QString error;
    // With nothing to retry no report is written, so a file already at that path stays as it is.
    if (!modules.empty() && !WriteUpgradeReport(options, report, error)) {
        CliMessage(error);
        status = CExitFailed;
    }
    if (!PrintReport(report, options.bJson) || !StdoutOk()) {
        CliMessage(QStringLiteral("the output could not be written to stdout"));
        // Failed output turns success into failure, but a status that already tells of another
        // problem is kept.
        if (status == CExitOk)
            status = CExitFailed;
    }
    return status;
}
