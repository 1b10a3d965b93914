#pragma once
// One file per module in the history folder, in the backup format (named by MAC, one
// "AT+CMD=VALUES" line per settable command), and the commit message that names what changed.

#include "jobs/uJobRecord.h"
#include "jobs/uSettingsFile.h"

#include <QStringList>
#include <vector>

struct TCaptureChange
{
    QString sMac;
    bool bNew = false;    // the module had no file yet
    QStringList Commands; // the commands whose lines changed, came or went
};

// Writes the module's file unless it holds these settings already. AChange.Commands is empty
// when nothing changed.
bool KeepCapture(const QString &AsDir, const TJobModule &AModule,
                 const std::vector<TJobSetting> &ASettings, TCaptureChange &AChange,
                 QString &AsError);

// "02A5C0000001: UART, NETP" for one module; "3 modules: 02A5C0000001, ..." with a line per
// module below it for several.
QString CaptureCommitMessage(const std::vector<TCaptureChange> &AChanges);
