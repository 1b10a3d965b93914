#pragma once
// Retry of a job without a settings file (a save from the window's grid, a quick action): its
// report keeps what each module was sent, and the modules that did not end as asked get exactly
// that again.

#include "base/uWireText.h"
#include "jobs/uJobReport.h"
#include "jobs/uSettingsFile.h"

#include <vector>

struct TResendPlan
{
    std::vector<TJobModule> Modules;
    std::vector<std::vector<TJobSetting>> Settings; // per module, as it was sent
};

// The modules of ARecords to try again with their settings. False, and why, when the report
// does not keep what one of them was sent (an older report, a key withheld) or the text cannot
// go out on this line (ACodec): then nothing is sent to any module.
bool ResendPlan(const QString &AsReport, const TJobReportHead &AHead,
                const std::vector<TJobRecord> &ARecords, TWireCodec ACodec, TResendPlan &APlan,
                QString &AsError);
