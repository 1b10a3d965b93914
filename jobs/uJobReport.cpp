/*
 * Turns job records into a JSON or CSV report and reads the JSON form back for a retry.
 * WriteJobReport picks the format, builds the whole text in memory and hands it to Save;
 * ReadJobReport fills the head and the records, with ReadSent rebuilding the commands of each. The
 * JSON keys are literals repeated in writer and reader, so a key has to change on both sides
 * together. Less comes back than went out: replies, times and the before and after values are not
 * read.
 */
#include "jobs/uJobReport.h"

#include "jobs/uCsvText.h"
#include "jobs/uFleetJob.h"
#include "jobs/uJobValues.h"
#include "log/uLogMask.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

const Qt::DateFormat CTime = Qt::ISODateWithMs;

QString Key(const char *AsName)
{
    return QString::fromLatin1(AsName);
}

qint64 DurationMs(const TJobRecord &ARecord)
{
    // A module that never started or never ended lacks a valid time and counts as 0 ms. Otherwise
    // 10:00:00.000 to 10:00:01.250 gives 1250.
    return ARecord.Started.isValid() && ARecord.Finished.isValid()
               ? ARecord.Started.msecsTo(ARecord.Finished)
               : 0;
}

QJsonObject ModuleJson(const TJobModule &AModule)
{
    return QJsonObject{{Key("ip"), AModule.sIp},
                       {Key("mac"), AModule.sMac},
                       {Key("name"), AModule.sName},
                       {Key("version"), AModule.sVersion},
                       {Key("macRepeated"), AModule.bMacRepeated}};
}

QString Masked(const QString &AsText)
{
    return QString::fromUtf8(MaskSecrets(AsText.toUtf8()));
}

// A quick action's command is a whole line and may carry a key, as values may: both are shown
// masked. AbKeepSent adds the text as it went out, for a retry, unless masking changed it.
QJsonObject RecordJson(const TJobRecord &ARecord, bool AbKeepSent)
{
    QJsonArray changes;
    for (const TJobChange &c : ARecord.Changes) {
        // Kept beside the raw text because the comparison below detects a secret by it: if masking
        // changed nothing, nothing had to be hidden.
        const QString command = Masked(c.sCmd);
        // ShownValues masks the values behind their "AT+CMD=" head; Masked then takes the text by
        // itself, which matters for a quick action, where sWanted is the whole line.
        const QString wanted = Masked(ShownValues(c.sCmd, c.sWanted));
        QJsonObject o{{Key("command"), command},
                      {Key("wanted"), wanted},
                      {Key("differs"), c.bDiffers},
                      {Key("sent"), c.bSent}};
        // Command and values must both have come through unchanged. With AbKeepSent a change gets
        // either wantedAsSent or wantedWithheld; without it neither, and ReadSent then records
        // that no sent text was kept.
        if (AbKeepSent && command == c.sCmd && wanted == c.sWanted)
            o[Key("wantedAsSent")] = c.sWanted;
        else if (AbKeepSent)
            o[Key("wantedWithheld")] = true;
        // The key is left out when nothing was read, so that a missing answer stays distinct from
        // an empty value the module did report.
        if (c.bRead)
            o[Key("before")] = ShownValues(c.sCmd, c.sBefore);
        if (c.bReadBack)
            o[Key("after")] = ShownValues(c.sCmd, c.sAfter);
        changes.append(o);
    }
    QStringList replies;
    for (const QString &r : ARecord.Replies)
        replies << Masked(r);
    // Some keys differ from the field names: the state goes out as "status" and sReason as
    // "detail", and ReadJobReport looks for these. An invalid time becomes an empty string.
    return QJsonObject{{Key("module"), ModuleJson(ARecord.Module)},
                       {Key("status"), JobStateWord(ARecord.State)},
                       {Key("reply"), Masked(ARecord.sReply)},
                       {Key("detail"), Masked(ARecord.sReason)},
                       {Key("started"), ARecord.Started.toString(CTime)},
                       {Key("finished"), ARecord.Finished.toString(CTime)},
                       {Key("ms"), DurationMs(ARecord)},
                       {Key("backupFile"), ARecord.sBackupFile},
                       {Key("replies"), QJsonArray::fromStringList(replies)},
                       {Key("changes"), changes}};
}

// "CMD=values; CMD=values" of the commands that were read.
QString ValuesCell(const TJobRecord &ARecord, bool AbAfter)
{
    QStringList parts;
    // A command that was not read is left out, not shown empty, so the before and after cells of
    // one row may list different commands.
    for (const TJobChange &c : ARecord.Changes)
        if (AbAfter ? c.bReadBack : c.bRead)
            parts << c.sCmd + QLatin1Char('=') +
                         ShownValues(c.sCmd, AbAfter ? c.sAfter : c.sBefore);
    return parts.join(QStringLiteral("; "));
}

bool Save(const QString &AsFileName, const QByteArray &ABytes, QString &AsError)
{
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failure at any of the three steps leaves an earlier report as it was. The size comparison
    // catches a short write.
    QSaveFile file(AsFileName);
    if (file.open(QIODevice::WriteOnly) && file.write(ABytes) == ABytes.size() && file.commit())
        return true;
    AsError =
        QStringLiteral("cannot write the report \"%1\": %2").arg(AsFileName, file.errorString());
    return false;
}

// The commands and the text each went out as; what a report does not keep leaves the record
// unable to send them again, and says why.
void ReadSent(const QJsonArray &AChanges, TJobRecord &ARecord)
{
    for (const QJsonValue &v : AChanges) {
        const QJsonObject o = v.toObject();
        TJobChange c;
        c.sCmd = o.value(Key("command")).toString();
        // The record holds one reason for all its changes. A withheld key overwrites the reason
        // already there, while a missing text sets it only if it is empty, so the withheld key
        // wins in whatever order the changes come.
        if (o.value(Key("wantedWithheld")).toBool())
            ARecord.sCannotResend =
                QStringLiteral("a report never keeps a key, and %1 carries one").arg(c.sCmd);
        else if (!o.value(Key("wantedAsSent")).isString() && ARecord.sCannotResend.isEmpty())
            ARecord.sCannotResend = QStringLiteral("the report keeps no text as it was sent");
        // Empty when the report has no such text; sCannotResend is set by then, and ResendPlan
        // stops on it before using the changes.
        c.sWanted = o.value(Key("wantedAsSent")).toString();
        ARecord.Changes.push_back(std::move(c));
    }
    // Without this a record with no changes would pass ResendPlan with an empty list of settings.
    if (ARecord.Changes.empty())
        ARecord.sCannotResend = QStringLiteral("the report keeps no command for it");
}

} // namespace

QJsonObject JobReportJson(const TJobReportHead &AHead, const std::vector<TJobRecord> &ARecords)
{
    QJsonArray results;
    for (const TJobRecord &r : ARecords)
        results.append(RecordJson(r, JobReportKeepsSent(AHead)));
    // The options a retry needs sit apart from the outcome; ReadJobReport refuses a document in
    // which this object is missing or empty.
    const QJsonObject job{{Key("action"), AHead.sAction},
                          {Key("target"), AHead.sTarget},
                          {Key("file"), AHead.sFile},
                          {Key("sheet"), AHead.sSheet},
                          {Key("restart"), AHead.bRestart},
                          {Key("eachOwnValues"), AHead.bEachOwn},
                          {Key("fileSha256"), AHead.sFileSha256},
                          {Key("backupRoot"), AHead.sBackupRoot},
                          {Key("backupFolder"), AHead.sBackupFolder},
                          {Key("beforeRestoreRoot"), AHead.sBeforeRestoreRoot},
                          {Key("verify"), AHead.bVerify},
                          {Key("sendAll"), AHead.bSendAll}};
    return QJsonObject{{Key("command"), AHead.sCommand},
                       {Key("status"), AHead.sStatus},
                       {Key("message"), AHead.sMessage},
                       {Key("job"), job},
                       {Key("results"), results}};
}

QString JobReportCsv(const std::vector<TJobRecord> &ARecords)
{
    // The cells below must keep this column order.
    QString csv = QStringLiteral("ip,mac,name,state,reason,before,after,started,finished,ms\r\n");
    for (const TJobRecord &r : ARecords) {
        const QStringList cells{r.Module.sIp,
                                r.Module.sMac,
                                r.Module.sName,
                                JobStateWord(r.State),
                                Masked(r.sReason),
                                ValuesCell(r, false),
                                ValuesCell(r, true),
                                r.Started.toString(CTime),
                                r.Finished.toString(CTime),
                                QString::number(DurationMs(r))};
        QStringList quoted;
        // Each cell is treated before the join, since value lists and reasons may contain commas
        // of their own.
        for (const QString &c : cells)
            quoted << CsvCell(c);
        csv += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return csv;
}

bool JobReportKeepsSent(const TJobReportHead &AHead)
{
    // A job that sent one file to all can read that file again, so nothing is kept for it. An
    // apply with sFile set and bEachOwn false gives false, the same apply with bEachOwn true gives
    // true, and a backup gives false in either case.
    return (AHead.sFile.isEmpty() || AHead.bEachOwn) &&
           (AHead.sAction == JobActionWord(TJobAction::Apply) ||
            AHead.sAction == JobActionWord(TJobAction::Command));
}

bool WriteJobReport(const QString &AsFileName, const TJobReportHead &AHead,
                    const std::vector<TJobRecord> &ARecords, QString &AsError)
{
    // The name alone decides, in any letter case. A CSV report cannot be read back by
    // ReadJobReport.
    if (AsFileName.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return Save(AsFileName, JobReportCsv(ARecords).toUtf8(), AsError);
    return Save(AsFileName,
                QJsonDocument(JobReportJson(AHead, ARecords)).toJson(QJsonDocument::Indented),
                AsError);
}

bool ReadJobReport(const QString &AsFileName, TJobReportHead &AHead,
                   std::vector<TJobRecord> &ARecords, QString &AsError)
{
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AsError =
            QStringLiteral("cannot read the report \"%1\": %2").arg(AsFileName, file.errorString());
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonObject root = doc.object();
    const QJsonObject job = root.value(Key("job")).toObject();
    // Bad JSON yields a null document whose object is empty, so root and job could be taken before
    // this check. An empty results array is accepted; a missing one is not.
    if (parse.error != QJsonParseError::NoError || !doc.isObject() || job.isEmpty() ||
        !root.value(Key("results")).isArray()) {
        AsError = QStringLiteral("\"%1\" is no job report (the JSON of backup, diff, apply or "
                                 "restore)")
                      .arg(AsFileName);
        return false;
    }
    // An absent key reads as an empty string or false, so a report that lacks an option still
    // loads.
    AHead.sCommand = root.value(Key("command")).toString();
    AHead.sStatus = root.value(Key("status")).toString();
    AHead.sMessage = root.value(Key("message")).toString();
    AHead.sAction = job.value(Key("action")).toString();
    AHead.sTarget = job.value(Key("target")).toString();
    AHead.sFile = job.value(Key("file")).toString();
    AHead.sSheet = job.value(Key("sheet")).toString();
    AHead.bRestart = job.value(Key("restart")).toBool();
    AHead.bEachOwn = job.value(Key("eachOwnValues")).toBool();
    AHead.sFileSha256 = job.value(Key("fileSha256")).toString();
    AHead.sBackupRoot = job.value(Key("backupRoot")).toString();
    AHead.sBackupFolder = job.value(Key("backupFolder")).toString();
    AHead.sBeforeRestoreRoot = job.value(Key("beforeRestoreRoot")).toString();
    AHead.bVerify = job.value(Key("verify")).toBool();
    AHead.bSendAll = job.value(Key("sendAll")).toBool();
    // Cleared only once the file is accepted, so the refusals above leave the caller's records
    // alone. An unknown state below returns with the head filled and the records read so far.
    ARecords.clear();
    for (const QJsonValue &v : root.value(Key("results")).toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonObject m = o.value(Key("module")).toObject();
        TJobRecord r;
        // Filled by position: the order must follow the fields of TJobModule.
        r.Module = TJobModule{m.value(Key("ip")).toString(), m.value(Key("mac")).toString(),
                              m.value(Key("name")).toString(), m.value(Key("version")).toString(),
                              m.value(Key("macRepeated")).toBool()};
        // An unknown word rejects the whole report, because the state decides which modules
        // ResendPlan takes.
        if (!JobStateFromWord(o.value(Key("status")).toString(), r.State)) {
            AsError = QStringLiteral("\"%1\": unknown state \"%2\" of %3")
                          .arg(AsFileName, o.value(Key("status")).toString(), r.Module.sIp);
            return false;
        }
        r.sReason = o.value(Key("detail")).toString();
        r.sBackupFile = o.value(Key("backupFile")).toString();
        // Only the command and its sent text return; bRead, bSent and the other flags keep their
        // false defaults.
        ReadSent(o.value(Key("changes")).toArray(), r);
        ARecords.push_back(std::move(r));
    }
    return true;
}
