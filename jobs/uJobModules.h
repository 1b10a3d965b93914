#pragma once
// Telling modules apart across a job, a report and the next search: by MAC, or by address for a
// module without one. Two modules that report one MAC (a cloned configuration) cannot be told
// apart by it: such a module gets its own backup file (MAC and address), and nothing is
// restored to it, retried on it or proved of it, since each of those would find it by its MAC.

#include "jobs/uJobRecord.h"

#include <QString>
#include <vector>

// The same module: the same MAC, or, without a MAC on either side, the same address.
bool SameJobModule(const TJobModule &AA, const TJobModule &AB);
// Marks every record whose MAC another record reports too.
void MarkRepeatedMacs(std::vector<TJobRecord> &ARecords);
// Why the module cannot be found again by its MAC (empty when it can).
QString AmbiguousModuleReason(const TJobModule &AModule);
