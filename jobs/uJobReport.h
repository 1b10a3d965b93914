#pragma once
// A fleet job's report: one JSON document in the command line's shape (command, status,
// message, results: one per module with module, status, reply, detail) plus what the job needs
// to be run again ("job"), or CSV with one row per module. A report read back names the action,
// its file and options and every module, so that the modules that did not end as asked can be
// tried again. A job without a settings file (a save from the grid, a quick action) has nothing
// to re-read: its report keeps, per module and command, the text as it was sent
// ("wantedAsSent"), except a Wi-Fi key, which never goes into a report ("wantedWithheld").

#include "jobs/uJobRecord.h"

#include <QJsonObject>
#include <QString>
#include <vector>

struct TJobReportHead
{
    QString sCommand; // backup, diff, apply, restore, retry
    QString sAction;  // what the job did: backup, diff, apply, restore (a retry repeats one)
    QString sStatus;  // of the whole run: ok, failed, not-found, refused, interrupted
    QString sMessage; // why the run stopped early
    QString sTarget;
    QString sFile;         // diff, apply: the settings file (absolute)
    QString sSheet;        // apply --sheet: the sheet (absolute); its hash is sFileSha256
    QString sFileSha256;   // of the file's (or sheet's) bytes as the run read them (hex)
    QString sBackupRoot;   // backup, restore, apply --backup: the folder given (absolute)
    QString sBackupFolder; // the dated folder this run made
    // restore --backup: the folder given for what the restore overwrites (absolute)
    QString sBeforeRestoreRoot;
    bool bVerify = false;
    bool bSendAll = false;
    bool bRestart = false;
    bool bEachOwn = false; // apply: each module got its own values (a sheet, --assign-ip, --name)
};

QJsonObject JobReportJson(const TJobReportHead &AHead, const std::vector<TJobRecord> &ARecords);
// One row per module: ip, mac, name, state, reason, before, after, started, finished, ms.
QString JobReportCsv(const std::vector<TJobRecord> &ARecords);
// CSV when the name ends in ".csv", else JSON; the file is replaced whole.
bool WriteJobReport(const QString &AsFileName, const TJobReportHead &AHead,
                    const std::vector<TJobRecord> &ARecords, QString &AsError);
// True for a job whose report keeps what each module was sent: an apply or a command without
// a settings file, or an apply that gave each module its own values (a sheet, --assign-ip).
bool JobReportKeepsSent(const TJobReportHead &AHead);
// Reads a JSON report back: modules, states, reasons, and per module the commands with the text
// as it was sent where the report keeps it (else the record's sCannotResend says why).
bool ReadJobReport(const QString &AsFileName, TJobReportHead &AHead,
                   std::vector<TJobRecord> &ARecords, QString &AsError);
