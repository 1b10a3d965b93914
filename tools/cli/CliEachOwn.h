#pragma once
// vanta-cli's side of giving each module its own values: reading the sheet and the sequence
// options, asking the session who holds which address, finding restarted modules again, and
// writing a backup's sheet. The rules themselves are the job engine's.

#include "jobs/uFleetJob.h"
#include "jobs/uJobReport.h"
#include "jobs/uModuleSettings.h"
#include "tools/cli/CliOptions.h"

#include <QHash>
#include <vector>

class TCliSession;

// The sheet (its path and hash go into the report head), --assign-ip and --name. Every command
// of the sheet must be one a user can set (ASettable).
bool ReadEachOwn(const TCliOptions &AOptions, TWireCodec ACodec,
                 const std::vector<TJobSetting> &ACommon, const std::vector<TJobSetting> &ASettable,
                 TEachOwnRequest &ARequest, TJobReportHead &AHead, QString &AsError);

// Each target's own values by its MAC (SheetMac), planned against every address the search
// heard and this PC's; warnings (rows without a module, new addresses out of reach) on stderr.
// False, with why, when nothing may be sent.
bool PlanEachOwn(TCliSession &ASession, const std::vector<TJobModule> &ATargets,
                 const TEachOwnRequest &ARequest, QHash<QString, TModuleValues> &AByMac,
                 QStringList &ARowsWithoutModule, QString &AsError);

// Looks for restarted modules with fresh searches for at most AiWaitS seconds.
TFindAgain SessionFindAgain(TCliSession &ASession, int AiWaitS);

// backup --sheet-out: the records read as a sheet; modules left out are said on stderr.
bool WriteBackupSheet(const QString &AsFileName, const std::vector<TJobRecord> &ARecords,
                      QString &AsError);
