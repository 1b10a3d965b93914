/*
 * Builds the record with a single VER change, marked as read, holding the module's current
 * version.
 */
#include "jobs/uUpgradeRecord.h"

TJobRecord NewUpgradeRecord(const TJobModule &AModule)
{
    TJobRecord record;
    record.Module = AModule;
    TJobChange version;
    version.sCmd = QStringLiteral("VER");
    version.sBefore = AModule.sVersion;
    version.bRead = true;
    record.Changes.push_back(version);
    return record;
}
