#pragma once
// Drift: the commands whose value on a module differs from the desired settings.

#include "jobs/uSettingsFile.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <vector>

// The upper-case command words of ADesired that the module holds otherwise (compared as a job
// compares them: choice fields without letter case) or did not give at all.
QStringList DriftedCommands(const std::vector<TJobSetting> &ADesired,
                            const std::vector<TJobSetting> &ACaptured,
                            const QHash<QString, QList<bool>> &AChoiceFields);
