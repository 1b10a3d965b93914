#pragma once
// What a window and a report see of a job, whatever it does to its modules: the records, how
// far each module has come, and whether it is over.

#include "jobs/uJobRecord.h"

#include <QString>
#include <vector>

class IJobRun
{
public:
    virtual ~IJobRun() = default;
    virtual const std::vector<TJobRecord> &Records() const = 0;
    // How far the module has come, 0 to 100 (100 once it ended).
    virtual int Progress(size_t AIndex) const = 0;
    virtual bool Finished() const = 0;
    // Every module ended ok or verified.
    virtual bool AllSucceeded() const = 0;
    // The dated folder the job's backups went to (empty when none was made).
    virtual QString BackupFolder() const { return QString(); }
};

// True when there are records and every one ended ok or verified.
bool AllJobRecordsSucceeded(const std::vector<TJobRecord> &ARecords);
