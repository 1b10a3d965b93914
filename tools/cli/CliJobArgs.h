#pragma once
// The command line of the fleet jobs: backup TARGET DIR, diff TARGET FILE, apply TARGET FILE,
// retry REPORT, restore TARGET DIR, and the options only they take.

#include "tools/cli/CliOptions.h"

#include <QStringList>
#include <functional>

bool IsJobCommandWord(const QString &AsWord);
bool IsJobCommand(TCliCommand ACommand);
// Takes the job command's arguments from AArgs; ATakeTarget(AbAllowAll) takes the TARGET.
bool ParseJobArgs(const QString &AsWord, QStringList &AArgs, TCliOptions &AOptions,
                  const std::function<bool(bool)> &ATakeTarget, QString &AsError);
// --verify, --send-all and --backup belong to the jobs that use them; --report also to the
// upgrades.
bool CheckJobOptions(const TCliOptions &AOptions, QString &AsError);
