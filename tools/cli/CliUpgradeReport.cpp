#include "tools/cli/CliUpgradeReport.h"

#include "jobs/uFleetJob.h"
#include "jobs/uJobReport.h"

#include <QFileInfo>

namespace {

// The upgrade's result in the jobs' words: an upgrade proved by the new version is verified.
TJobState JobStateOf(const TCliResult &AResult)
{
    switch (AResult.State) {
    case TCliResult::rsOk:
        return AResult.Extra.contains(QStringLiteral("versionAfter")) ? TJobState::Verified
                                                                      : TJobState::Ok;
    case TCliResult::rsFailed:
        return TJobState::Failed;
    case TCliResult::rsTimedOut:
        return TJobState::TimedOut;
    case TCliResult::rsSkipped:
    case TCliResult::rsNotStarted:
        return TJobState::Skipped;
    case TCliResult::rsInterrupted:
        break;
    }
    return TJobState::Cancelled;
}

TJobRecord RecordOf(const TCliResult &AResult)
{
    TJobRecord record;
    const TCliModule &m = AResult.Module;
    record.Module = TJobModule{m.sIp, m.sMac, m.sName, m.sVersion, m.bMacRepeated};
    record.State = JobStateOf(AResult);
    record.sReason = AResult.sDetail;
    record.sReply = AResult.sReply;
    record.Started = AResult.Started;
    record.Finished = AResult.Finished;
    TJobChange version;
    version.sCmd = QStringLiteral("VER");
    version.sBefore = m.sVersion;
    version.bRead = true;
    if (AResult.Extra.contains(QStringLiteral("versionAfter"))) {
        version.sAfter = AResult.Extra.value(QStringLiteral("versionAfter")).toString();
        version.bReadBack = !version.sAfter.isEmpty();
    }
    version.bSent = AResult.State == TCliResult::rsOk;
    record.Changes.push_back(version);
    return record;
}

} // namespace

bool WriteUpgradeReport(const TCliOptions &AOptions, const TCliReport &AReport, QString &AsError)
{
    std::vector<TJobRecord> records;
    for (const TCliResult &r : AReport.Results)
        records.push_back(RecordOf(r));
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
    head.sFile =
        AOptions.sFile.isEmpty() ? QString() : QFileInfo(AOptions.sFile).absoluteFilePath();
    return WriteJobReport(AOptions.sReportFile, head, records, AsError);
}
