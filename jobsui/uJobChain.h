#pragma once
// A job and its retries as one: the rows of the first run with each retried module's row
// replaced by its latest run, so a retry never hides what an earlier run verified, and each
// module keeps the earliest backup taken of it (the state before the job touched it).

#include "jobs/uJobRecord.h"

#include <QDateTime>
#include <QString>
#include <vector>

class TJobChain
{
public:
    // A new job: the chain starts over.
    void Start(const QString &AsCommand, const QString &AsFile, const QDateTime &AStarted);
    // A retry: the rows so far stay; the retry's rows replace theirs.
    void Continue(const std::vector<TJobRecord> &ASoFar, const QDateTime &AStarted);

    // The chain's rows with the running job's ones (AJob) in; where each row comes from is
    // given by JobIndex.
    const std::vector<TJobRecord> &Merge(const std::vector<TJobRecord> &AJob);
    // The running job's index of the merged row, -1 for a row an earlier run ended.
    int JobIndex(size_t AiRow) const;
    bool IsRetry() const { return FRetried.isValid(); }

    // "Import at 14:03:22, file fleet.txt; retried at 14:05:10", in the interface language.
    QString Title() const;

private:
    QString FsCommand;
    QString FsFile;
    QDateTime FStarted;
    QDateTime FRetried;
    std::vector<TJobRecord> FBase;
    std::vector<TJobRecord> FMerged;
    std::vector<int> FFrom;
};
