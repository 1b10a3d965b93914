#pragma once
// Drift: the commands whose value on a module differs from the desired settings.

#include "jobs/uSettingsFile.h"
#include "jobs/uSettingsSheet.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <vector>

// The upper-case command words of ADesired that the module holds otherwise (compared as a job
// compares them: choice fields without letter case) or did not give at all.
QStringList DriftedCommands(const std::vector<TJobSetting> &ADesired,
                            const std::vector<TJobSetting> &ACaptured,
                            const QHash<QString, QList<bool>> &AChoiceFields);

// What the modules should hold: one settings file for every module, or a sheet (a ".csv" file)
// with a row per module.
struct TDesiredSettings
{
    bool bSheet = false;
    std::vector<TJobSetting> Settings;
    TSettingsSheet Sheet;
    // The module's desired settings; null for a module the sheet has no row of (no drift).
    const std::vector<TJobSetting> *For(const QString &AsMac) const;
};

// Reads AsFileName as a sheet when it ends in ".csv", else as a settings file, refusing any
// command ASettable does not hold (a read of an action would run it).
bool ReadDesiredSettings(const QString &AsFileName, const std::vector<TJobSetting> &ASettable,
                         TDesiredSettings &ADesired, QString &AsError);
