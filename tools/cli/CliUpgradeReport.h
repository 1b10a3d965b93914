#pragma once
// The results of wifi-upgrade and eth-upgrade as a fleet job's report: the same JSON and CSV
// as the jobs write, with the version before and after as the one value each module changes,
// and the one-line summary.

#include "tools/cli/CliOptions.h"
#include "tools/cli/CliReport.h"

#include <QString>
#include <vector>

// Writes --report FILE (CSV when it ends in .csv, else JSON) and the summary on stderr.
// False with AsError when the file could not be written.
bool WriteUpgradeReport(const TCliOptions &AOptions, const TCliReport &AReport, QString &AsError);

struct TJobReportHead;
struct TJobRecord;

// True for a report of wifi-upgrade or eth-upgrade.
bool IsUpgradeReport(const TJobReportHead &AHead);
// retry of such a report: the same upgrade with the same firmware file for the modules that
// did not end ok or verified (found again by MAC; one not found fails). Its report is again an
// upgrade report. Returns the exit status.
int RetryUpgrade(const TCliOptions &AOptions, const TJobReportHead &AOld,
                 const std::vector<TJobRecord> &ARecords);
