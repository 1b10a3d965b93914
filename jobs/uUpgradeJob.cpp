/*
 * Keeps the books of an upgrade over several modules, with a record and a progress entry per
 * module at the same index; the caller reports what happens. A module begins, reports its transfer
 * and then ends, or, once accepted with proof wanted, stays running until its new version is seen
 * or the wait is closed. Each ending goes through End, which changes nothing when the state does
 * not take the event.
 */
#include "jobs/uUpgradeJob.h"

#include "jobs/uUpgradeRecord.h"
#include "model/uDevice.h"

#include <QDateTime>

namespace {

// The share of a module's bar the transfer takes; the rest is the wait for its new version.
constexpr int CTransferShare = 90;

} // namespace

bool AllJobRecordsSucceeded(const std::vector<TJobRecord> &ARecords)
{
    // Without this the loop would pass over nothing and report success for a job without modules.
    if (ARecords.empty())
        return false;
    for (const TJobRecord &r : ARecords)
        if (!IsJobSuccess(r.State))
            return false;
    return true;
}

TUpgradeJob::TUpgradeJob(const std::vector<TJobModule> &AModules)
{
    for (const TJobModule &m : AModules)
        FRecords.push_back(NewUpgradeRecord(m));
    FProgress.resize(FRecords.size());
    for (size_t i = 0; i < FRecords.size(); ++i)
        FProgress[i].Proof = TUpgradeProof(FRecords[i].Module.sVersion, QString());
}

void TUpgradeJob::Begin(size_t AIndex)
{
    TJobRecord &r = FRecords.at(AIndex);
    // The time is set only when the state takes the start, so a refused second call leaves it as
    // it was.
    if (AdvanceJobState(r.State, TJobEvent::Start))
        r.Started = QDateTime::currentDateTime();
}

void TUpgradeJob::End(size_t AIndex, TJobEvent AEvent, const QString &AsReason,
                      const QString &AsReply)
{
    TJobRecord &r = FRecords.at(AIndex);
    // An event the state refuses must leave reason, reply and finish time alone; Cancel relies on
    // this when it goes through all modules.
    if (!AdvanceJobState(r.State, AEvent))
        return;
    r.sReason = AsReason;
    r.sReply = AsReply;
    r.Finished = QDateTime::currentDateTime();
    // A module skipped or refused before Begin has no start time, so it gets the finish time and
    // shows no duration.
    if (!r.Started.isValid())
        r.Started = r.Finished;
    FProgress[AIndex].bAwaitsProof = false;
}

void TUpgradeJob::Skip(size_t AIndex, const QString &AsReason)
{
    End(AIndex, TJobEvent::Skip, AsReason);
}

void TUpgradeJob::Refuse(size_t AIndex, const QString &AsReason)
{
    End(AIndex, TJobEvent::Refuse, AsReason);
}

void TUpgradeJob::Fail(size_t AIndex, const QString &AsReason, const QString &AsReply)
{
    End(AIndex, TJobEvent::Failed, AsReason, AsReply);
}

void TUpgradeJob::TimeOut(size_t AIndex, const QString &AsReason)
{
    End(AIndex, TJobEvent::TimedOut, AsReason);
}

void TUpgradeJob::Transferred(size_t AIndex, qint64 AiDone, qint64 AiTotal)
{
    if (AiTotal <= 0 || FRecords.at(AIndex).State != TJobState::Running)
        return;
    // Multiplied before dividing because these are integers: 300 of 1000 bytes gives 27, where
    // dividing first would give 0. The bound below keeps the result within 0 to 90.
    const qint64 share = AiDone * CTransferShare / AiTotal;
    FProgress[AIndex].iPercent = int(qBound(qint64(0), share, qint64(CTransferShare)));
}

void TUpgradeJob::AddReply(size_t AIndex, const QString &AsText)
{
    FRecords.at(AIndex).Replies << AsText;
}

void TUpgradeJob::Accepted(size_t AIndex, bool AbProve)
{
    TJobRecord &r = FRecords.at(AIndex);
    if (r.State != TJobState::Running)
        return;
    Version(AIndex).bSent = true;
    FProgress[AIndex].iPercent = CTransferShare;
    // Without a MAC no search can tell this module from another.
    if (AbProve && !r.Module.sMac.isEmpty()) {
        // The state stays running, so this reason is only interim; End replaces it with the
        // outcome.
        FProgress[AIndex].bAwaitsProof = true;
        r.sReason = QStringLiteral("accepted; looking for its new version");
        return;
    }
    End(AIndex, TJobEvent::Done, QString());
}

void TUpgradeJob::Cancel(const QString &AsReason)
{
    for (size_t i = 0; i < FRecords.size(); ++i)
        End(i, TJobEvent::Cancel, AsReason);
}

bool TUpgradeJob::AwaitsProof() const
{
    return !AwaitingProof().empty();
}

std::vector<size_t> TUpgradeJob::AwaitingProof() const
{
    std::vector<size_t> waiting;
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (FProgress[i].bAwaitsProof && FRecords[i].State == TJobState::Running)
            waiting.push_back(i);
    return waiting;
}

bool TUpgradeJob::Transferring() const
{
    // A module not yet begun counts as well, since only a final state or the wait for proof takes
    // it out.
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (!IsFinalJobState(FRecords[i].State) && !FProgress[i].bAwaitsProof)
            return true;
    return false;
}

void TUpgradeJob::Seen(const QString &AsMac, const QString &AsVersion)
{
    const QString mac = TDevices::MacKey(AsMac);
    // AwaitingProof returns a list of its own, so End may clear a module's flag inside the loop
    // without disturbing it.
    for (const size_t i : AwaitingProof()) {
        TJobRecord &r = FRecords[i];
        if (TDevices::MacKey(r.Module.sMac) != mac)
            continue;
        TUpgradeProof &proof = FProgress[i].Proof;
        proof.Seen(AsVersion);
        TJobChange &version = Version(i);
        // Stored before the proof is judged, so the record shows the last version seen even when
        // it does not confirm the upgrade. The module then goes on waiting for another sighting or
        // for EndProof.
        version.sAfter = AsVersion;
        version.bReadBack = true;
        if (proof.Confirmed())
            End(i, TJobEvent::Verified, proof.Verdict());
    }
}

void TUpgradeJob::EndProof(int AiWaitS)
{
    for (const size_t i : AwaitingProof()) {
        const TUpgradeProof &proof = FProgress[i].Proof;
        if (proof.TimedOut())
            TimeOut(i, proof.WhyNot(AiWaitS));
        else
            Fail(i, proof.WhyNot(AiWaitS));
    }
}

int TUpgradeJob::Progress(size_t AIndex) const
{
    if (AIndex >= FRecords.size())
        return 0;
    // Failed and skipped modules show 100 too: the bar tells that a module is over with, not that
    // it succeeded.
    if (IsFinalJobState(FRecords[AIndex].State))
        return 100;
    // Waiting for proof shows 95, past the transfer's 90 but short of the end.
    return FProgress[AIndex].bAwaitsProof ? CTransferShare + 5 : FProgress[AIndex].iPercent;
}

bool TUpgradeJob::Finished() const
{
    // With no records this is true at once, unlike AllJobRecordsSucceeded.
    for (const TJobRecord &r : FRecords)
        if (!IsFinalJobState(r.State))
            return false;
    return true;
}
