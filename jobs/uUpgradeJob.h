#pragma once
// A firmware upgrade of several modules as a fleet job. Each module's upgrade is driven
// elsewhere (an Ethernet workflow, a Wi-Fi download server); this keeps its record and decides
// its end. A module that took the image is not done: it restarts, and only when a search finds
// it again by its MAC reporting another version than before is it verified ("upgraded A → B").
// Found with the old version it fails, not found it times out. The record carries the version
// as the one value an upgrade changes, so the report reads like the command line's.

#include "jobs/uJobRun.h"
#include "jobs/uUpgradeProof.h"

#include <QString>
#include <vector>

class TUpgradeJob : public IJobRun
{
public:
    explicit TUpgradeJob(const std::vector<TJobModule> &AModules);

    // The upgrade of the module begins.
    void Begin(size_t AIndex);
    // Left out before anything was sent to the module.
    void Skip(size_t AIndex, const QString &AsReason);
    // Nothing may be sent to the module (not started).
    void Refuse(size_t AIndex, const QString &AsReason);
    void Fail(size_t AIndex, const QString &AsReason, const QString &AsReply = QString());
    void TimeOut(size_t AIndex, const QString &AsReason);
    void Transferred(size_t AIndex, qint64 AiDone, qint64 AiTotal);
    void AddReply(size_t AIndex, const QString &AsText);
    // The module took the image; with AbProve its new version decides, else it ends ok.
    void Accepted(size_t AIndex, bool AbProve);
    // Every module still in its upgrade is cancelled (the proof's too).
    void Cancel(const QString &AsReason);

    // Modules that took the image and wait for the proof.
    bool AwaitsProof() const;
    std::vector<size_t> AwaitingProof() const;
    // True while a module is neither ended nor waiting for its proof.
    bool Transferring() const;
    // A search answer: the module with this MAC reports this version now.
    void Seen(const QString &AsMac, const QString &AsVersion);
    // The wait for the new versions is over after AiWaitS seconds.
    void EndProof(int AiWaitS);

    const std::vector<TJobRecord> &Records() const override { return FRecords; }
    int Progress(size_t AIndex) const override;
    bool Finished() const override;
    bool AllSucceeded() const override { return AllJobRecordsSucceeded(FRecords); }

private:
    struct TProgress
    {
        int iPercent = 0;
        bool bAwaitsProof = false;
        TUpgradeProof Proof{QString(), QString()};
    };
    void End(size_t AIndex, TJobEvent AEvent, const QString &AsReason,
             const QString &AsReply = QString());
    TJobChange &Version(size_t AIndex) { return FRecords[AIndex].Changes.front(); }

    std::vector<TJobRecord> FRecords;
    std::vector<TProgress> FProgress;
};
