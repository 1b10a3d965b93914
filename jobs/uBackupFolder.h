#pragma once
// Where backups live: one folder per job below a root the user names, called by the job's
// local time ("20261215_231500", a suffix when that folder exists already, so that a backup is
// never overwritten), holding one settings file per module called by its MAC ("02A5C0000001.txt").

#include <QDateTime>
#include <QString>

struct TJobModule;

// Makes the new dated folder (readable by its owner only); empty with AsError when it fails.
QString MakeBackupFolder(const QString &AsRoot, const QDateTime &ANow, QString &AsError);
// The module's file name: its MAC, or for a module without one (a serial line) its port's name.
QString BackupFileName(const TJobModule &AModule);
// The module's backup: ADir/<MAC>.txt when ADir is a job's folder, else the one in the newest
// dated folder below ADir that holds it. Empty when there is none.
QString FindBackupFile(const QString &AsDir, const TJobModule &AModule);
