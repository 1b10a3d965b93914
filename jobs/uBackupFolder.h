#pragma once
// Where backups live: one folder per job below a root the user names, called by the job's
// local time ("20261215_231500", a suffix when that folder exists already, so that a backup is
// never overwritten), holding one settings file per module called by its MAC
// ("02A5C0000001.txt"), or by its MAC and address when another module reports that MAC too
// ("02A5C0000001_127.0.0.2.txt"), so that two modules never share a file.
//
// Which backup a restore puts back, unless it is named: per module the newest one below the
// root. Jobs back up only the modules they are about to change, so that is the state before
// the latest change. A restore's own copy of what it overwrites goes to a folder whose name ends
// in "-before-restore", and is passed over by that choice: a second restore does not undo the
// first.

#include <QDateTime>
#include <QString>
#include <QStringList>

struct TJobModule;

// The ending of the folders a restore keeps what it overwrote in.
QString BeforeRestoreEnding();
// Makes the new dated folder (readable by its owner only), its name ending in AsEnding; empty
// with AsError when it fails.
QString MakeBackupFolder(const QString &AsRoot, const QDateTime &ANow, QString &AsError,
                         const QString &AsEnding = QString());
// The module's file name: its MAC (with its address when the MAC is repeated), or for a module
// without one (a serial line) its port's name.
QString BackupFileName(const TJobModule &AModule);
// The job folders below AsRoot, newest first: a dated name by its time (and the count after
// it: "_10" after "_9"), any other name by the time it last changed. With AbWithRestores false a
// restore's own folders are left out.
QStringList BackupFoldersByTime(const QString &AsRoot, bool AbWithRestores);
// The backup a restore of the module takes from AsPath: AsPath itself when it is a file; the
// module's file in AsPath when AsPath is a job's folder; else the module's file in the newest
// job folder below AsPath that holds one. Empty, with AsWhyNot, when there is none.
QString ChooseBackupFile(const QString &AsPath, const TJobModule &AModule, QString &AsWhyNot);
