#pragma once
// The results of wifi-upgrade and eth-upgrade as a fleet job's report: the same JSON and CSV
// as the jobs write, with the version before and after as the one value each module changes,
// and the one-line summary.

#include "tools/cli/CliOptions.h"
#include "tools/cli/CliReport.h"

#include <QString>

// Writes --report FILE (CSV when it ends in .csv, else JSON) and the summary on stderr.
// False with AsError when the file could not be written.
bool WriteUpgradeReport(const TCliOptions &AOptions, const TCliReport &AReport, QString &AsError);
