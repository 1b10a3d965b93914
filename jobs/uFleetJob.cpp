/*
 * Carries one action through a fleet of modules: read, back up, send, read again, restart and
 * search, as far as the action and options ask. Each step hands its orders to the runner in FStart
 * and continues in a callback, until Finish reports the end. Add fills FTargets, FRecords,
 * FStepsDone and FRestarted side by side, so one index means the same module in all four, and it
 * has to be done before Start. Steps pick their modules with Running(), so a module whose state is
 * final drops out of later ones. One set of batches is under way at a time, in FCurrent and
 * FCurrentRunning.
 */
#include "jobs/uFleetJob.h"

#include "jobs/uAddressSequence.h"
#include "jobs/uBackupFolder.h"
#include "jobs/uJobModules.h"
#include "jobs/uJobValues.h"
#include "jobs/uRestartCommands.h"
#include "log/uLogMask.h"
#include "model/uDevice.h"
#include "model/uOrder.h"
#include "model/uRestartOrder.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr qint64 CBackupSliceMs = 20;

// Line ends are removed, not replaced by blanks: "+OK" with CR LF becomes "+OK".
QString OneLine(QString AsText)
{
    return AsText.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

QString MaskedText(const QString &AsText)
{
    return QString::fromUtf8(MaskSecrets(AsText.toUtf8()));
}

} // namespace

// Wraps a runner that returns when its orders are done: the next step is called straight after it,
// so the steps nest inside Start instead of returning to an event loop.
TFleetJob::TFleetJob(TJobAction AAction, TJobOptions AOptions, TRunOrders ARun)
    : TFleetJob(AAction, std::move(AOptions),
                [ARun = std::move(ARun)](const std::vector<TJobBatch> &ABatches,
                                         const std::function<void()> &ADone) {
                    ARun(ABatches);
                    ADone();
                })
{
}

TFleetJob::TFleetJob(TJobAction AAction, TJobOptions AOptions, TStartOrders AStart)
    : FAction(AAction), FOptions(std::move(AOptions)), FStart(std::move(AStart))
{
    // This time names the backup folder; without one from the caller it is the time the job was
    // made.
    if (!FOptions.Now.isValid())
        FOptions.Now = QDateTime::currentDateTime();
}

void TFleetJob::Add(const TJobTarget &ATarget, const QString &AsNote)
{
    FTargets.push_back(ATarget);
    TJobRecord record;
    record.Module = ATarget.Module;
    record.sReason = AsNote;
    record.sBackupFile = ATarget.sBackupFile;
    for (const TJobSetting &s : ATarget.Settings)
        record.Changes.push_back(TJobChange{s.sCmd, QString(), s.sValues, QString()});
    FRecords.push_back(std::move(record));
    FStepsDone.push_back(0);
    FRestarted.push_back(false);
}

// The one place where a record's state changes. An event that AdvanceJobState turns down leaves
// the record untouched, so an earlier outcome keeps its reason and reply, and CancelUnfinished can
// send its event to the whole list.
void TFleetJob::Advance(size_t AIndex, TJobEvent AEvent, const QString &AsReason,
                        const QString &AsReply)
{
    TJobRecord &r = FRecords[AIndex];
    if (!AdvanceJobState(r.State, AEvent))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (AEvent == TJobEvent::Start)
        r.Started = now;
    if (IsFinalJobState(r.State)) {
        r.Finished = now;
        // A module that was refused or skipped never started; its start is set to its end so that
        // both times are valid.
        if (!r.Started.isValid())
            r.Started = now;
        // A success keeps the note a step may have left (a command a backup could not keep).
        if (!AsReason.isEmpty() || !IsJobSuccess(r.State))
            r.sReason = AsReason;
        r.sReply = AsReply;
    }
}

std::vector<size_t> TFleetJob::Running() const
{
    // The list is a copy, so callers can end modules with Advance while walking through it.
    std::vector<size_t> running;
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (FRecords[i].State == TJobState::Running)
            running.push_back(i);
    return running;
}

// More than a question: when a stop is asked for, it also cancels the modules that are not
// finished. Without a stop callback it returns false.
bool TFleetJob::Stopped()
{
    if (!FStopped || !FStopped())
        return false;
    CancelUnfinished();
    return true;
}

void TFleetJob::Run(const std::function<bool()> &AStopped)
{
    Start(AStopped, {});
}

// The callbacks of the steps hold this object, so it must live until the job has finished.
// AStopped is kept and asked again between steps.
void TFleetJob::Start(const std::function<bool()> &AStopped, std::function<void()> AFinished)
{
    FStopped = AStopped;
    FOnFinished = std::move(AFinished);
    const bool sends = FAction == TJobAction::Apply || FAction == TJobAction::Restore;
    // The divisor for Progress, which must match the steps really taken. Command, Backup and Diff
    // have 1; Apply and Restore have 2, with verifying 3, and with restarting 6, for the restart,
    // the search and another read.
    FiSteps = FAction == TJobAction::Command
                  ? 1
                  : 1 + (sends ? 1 : 0) + (sends && FOptions.bVerify ? 1 : 0) +
                        (sends && FOptions.bVerify && FOptions.bRestart ? 3 : 0);
    // Has to come before anything is backed up, since the flag decides the file name. It is set on
    // the records and copied to the targets below.
    MarkRepeatedMacs(FRecords);
    for (size_t i = 0; i < FRecords.size(); ++i) {
        FTargets[i].Module.bMacRepeated = FRecords[i].Module.bMacRepeated;
        // A backup found by MAC may be the other module's.
        const QString ambiguous =
            FAction == TJobAction::Restore ? AmbiguousModuleReason(FRecords[i].Module) : QString();
        // The first reason that applies wins: a refusal goes before a skip, and a skip before a
        // module that could not be started.
        if (!FTargets[i].sRefused.isEmpty())
            Advance(i, TJobEvent::Refuse, FTargets[i].sRefused);
        else if (!ambiguous.isEmpty())
            Advance(i, TJobEvent::Refuse, ambiguous);
        else if (!FTargets[i].sSkip.isEmpty())
            Advance(i, TJobEvent::Skip, FTargets[i].sSkip);
        else if (!FTargets[i].sNotStarted.isEmpty())
            Advance(i, TJobEvent::Failed, FTargets[i].sNotStarted);
        else if (FRecords[i].Changes.empty())
            Advance(i, TJobEvent::Skip, QStringLiteral("nothing to do"));
        else
            Advance(i, TJobEvent::Start);
    }
    // A command is sent as it is, without a read or a backup before it.
    if (FAction == TJobAction::Command)
        return Send([this] {
            if (!Stopped())
                Conclude();
            Finish();
        });
    Read(false, [this] { AfterRead(); });
}

void TFleetJob::AfterRead()
{
    if (Stopped())
        return Finish();
    if (!FOptions.sBackupRoot.isEmpty())
        return Backup([this] { AfterBackup(); });
    AfterBackup();
}

void TFleetJob::AfterBackup()
{
    // A folder no module's file went into (every backup failed, or a stop came first) would
    // only be taken for a backup later.
    if (!FsBackupFolder.isEmpty() && QDir(FsBackupFolder).isEmpty()) {
        QDir().rmdir(FsBackupFolder);
        FsBackupFolder.clear();
    }
    if (Stopped())
        return Finish();
    // Backup and Diff are complete once the values are read and any file is written; nothing is
    // sent for them.
    if (FAction != TJobAction::Apply && FAction != TJobAction::Restore) {
        Conclude();
        return Finish();
    }
    Send([this] { AfterSend(); });
}

void TFleetJob::AfterSend()
{
    if (Stopped())
        return Finish();
    // Without a read back there is no restart either, because AfterVerify restarts only modules
    // whose values were seen to match.
    if (!FOptions.bVerify) {
        Conclude();
        return Finish();
    }
    Read(true, [this] {
        if (Stopped())
            return Finish();
        AfterVerify();
    });
}

// Only saves the module confirmed count; a refused setting gives no cause to restart.
bool TFleetJob::SentNeedsRestart(size_t AIndex) const
{
    for (const TJobChange &c : FRecords[AIndex].Changes)
        if (c.bSent && NeedsRestart(c.sCmd))
            return true;
    return false;
}

void TFleetJob::AfterVerify()
{
    if (!FOptions.bRestart || !FOptions.FindAgain) {
        Conclude();
        return Finish();
    }
    // Only a module that holds what it was sent is restarted: one that differs ends as it is.
    std::vector<size_t> restart;
    for (size_t i : Running()) {
        bool holds = true;
        // sAfter was filled by the read just done. Modules that failed in that read are no longer
        // running and do not come up here.
        for (const TJobChange &c : FRecords[i].Changes)
            holds = holds && Same(c, c.sAfter);
        if (holds && SentNeedsRestart(i))
            restart.push_back(i);
        else
            ConcludeOne(i);
    }
    // Modules that needed no restart, or that differ, were concluded in the loop, so nothing is
    // left open when this list is empty.
    if (restart.empty())
        return Finish();
    Restart(restart);
}

void TFleetJob::Restart(const std::vector<size_t> &AModules)
{
    std::vector<TJobBatch> batches;
    for (size_t i : AModules) {
        TJobBatch batch{FTargets[i].Dev, {}};
        TSaveOrder *order = batch.Dev->Orders().AddSave(QStringLiteral("Z"), QString());
        // Replaces the text of the order made for "Z" with the complete restart line.
        order->setSToSendText(RestartLine());
        // Coming back is proved below by a search, at the address the module should have now.
        order->setBAwaitRestart(false);
        batch.Orders.push_back(order);
        batches.push_back(std::move(batch));
        // Set before the answer is known, which does no harm: RestartNote uses it only for a
        // module that is concluded without differences.
        FRestarted[i] = true;
    }
    RunBatches(
        AModules, std::move(batches),
        [this](bool AbCut) {
            // A module may go quiet the moment it takes the restart, before or after its "+OK":
            // only a refusal ends it here; coming back by its MAC is the proof either way.
            for (size_t b = 0; b < FCurrent.size(); ++b) {
                // Each batch was built with exactly one order, so front() is there.
                const TOrder *order = FCurrent[b].Orders.front();
                // An undecided order of a stopped job is passed over here; RunBatches cancels its
                // module afterwards.
                if (AbCut && !Decided(order))
                    continue;
                if (order->OrderStatus() == osFailure) {
                    Outcome(FCurrentRunning[b], order, QStringLiteral("Z"));
                    continue;
                }
                // A timeout ends up here too and leaves the module running, so that the search can
                // decide.
                const QString reply = OneLine(order->sNewRcv());
                FRecords[FCurrentRunning[b]].Replies
                    << QStringLiteral("AT+Z -> %1")
                           .arg(order->OrderStatus() == osSuccess && !reply.isEmpty()
                                    ? reply
                                    : QStringLiteral("(no answer: restarting)"));
            }
        },
        [this] {
            if (Stopped())
                return Finish();
            FindAgain([this] {
                if (Stopped())
                    return Finish();
                // This read overwrites sAfter, so Conclude judges what the modules hold after the
                // restart and not what they held before it.
                Read(true, [this] {
                    if (!Stopped())
                        Conclude();
                    Finish();
                });
            });
        });
}

void TFleetJob::FindAgain(std::function<void()> ANext)
{
    const std::vector<size_t> running = Running();
    if (running.empty())
        return ANext();
    std::vector<TJobModule> wanted;
    for (size_t i : running) {
        TJobModule m = FRecords[i].Module;
        for (const TJobChange &c : FRecords[i].Changes) {
            const QString ip = StaticAddressOf(c.sCmd, c.sWanted);
            if (c.bSent && !ip.isEmpty())
                m.sIp = ip;
        }
        wanted.push_back(m);
    }
    // Every device handed out before may die in the search: none is used again unless found.
    for (TJobTarget &t : FTargets)
        t.Dev = nullptr;
    FOptions.FindAgain(
        wanted, [this, running, wanted, ANext = std::move(ANext)](std::vector<TFoundAgain> AFound) {
            for (size_t n = 0; n < running.size(); ++n) {
                const size_t i = running[n];
                // Results are matched by position with the wanted modules; a list that is too
                // short counts as not found for the rest.
                const TFoundAgain found = n < AFound.size() ? AFound[n] : TFoundAgain();
                // The search sends no batches, so its step is counted here and not in RunBatches.
                ++FStepsDone[i];
                if (found.Dev == nullptr) {
                    Advance(i, TJobEvent::TimedOut,
                            QStringLiteral("not found again by its MAC at %1 after the restart")
                                .arg(wanted[n].sIp));
                    continue;
                }
                if (found.sIp != wanted[n].sIp) {
                    Advance(i, TJobEvent::Failed,
                            QStringLiteral("came back at %1 after the restart, not at %2")
                                .arg(found.sIp, wanted[n].sIp));
                    continue;
                }
                // The read that follows takes its devices from FTargets, so this has to be set
                // before ANext runs.
                FTargets[i].Dev = found.Dev;
                FRecords[i].Module.sIp = found.sIp;
            }
            ANext();
        });
}

void TFleetJob::Finish()
{
    FCurrent.clear();
    FCurrentRunning.clear();
    FbFinished = true;
    // The callback is taken out of the member before it is called, so it cannot be called a second
    // time.
    if (FOnFinished)
        std::exchange(FOnFinished, nullptr)();
}

// A finished module shows 100 whatever its outcome. Otherwise the completed steps count in full
// and the current one by its share of decided orders: with 3 steps, 1 done and 1 of 4 orders
// decided, it is 100 * 1.25 / 3, cut to 41.
int TFleetJob::Progress(size_t AIndex) const
{
    if (AIndex >= FRecords.size())
        return 0;
    if (IsFinalJobState(FRecords[AIndex].State))
        return 100;
    int decided = 0;
    int count = 0;
    for (size_t b = 0; b < FCurrentRunning.size(); ++b) {
        if (FCurrentRunning[b] != AIndex)
            continue;
        for (const TOrder *order : FCurrent[b].Orders) {
            ++count;
            const TOrderStatus status = order->OrderStatus();
            decided += status == osSuccess || status == osFailure || status == osRequestTimedOut;
        }
    }
    const double step = count > 0 ? double(decided) / count : 0.0;
    // The lower bound of 1 avoids a division by zero before Start has counted the steps.
    return int(100.0 * (FStepsDone[AIndex] + step) / std::max(FiSteps, 1));
}

// ABatches[b] must belong to module ARunning[b]. AThen evaluates the orders while FCurrent still
// holds them; ANext goes on to the next step, which may fill FCurrent again, so clearing it has to
// happen between the two.
void TFleetJob::RunBatches(const std::vector<size_t> &ARunning, std::vector<TJobBatch> ABatches,
                           std::function<void(bool)> AThen, std::function<void()> ANext)
{
    FCurrentRunning = ARunning;
    FCurrent = std::move(ABatches);
    FStart(FCurrent, [this, AThen = std::move(AThen), ANext = std::move(ANext)] {
        // Asked once, so that the evaluation and the step count agree even if a stop comes in
        // between.
        const bool cut = FStopped && FStopped();
        // A stop keeps what the modules answered; only the orders cut short are undecided, and
        // those did not time out: their modules are cancelled instead.
        AThen(cut);
        for (size_t b = 0; b < FCurrentRunning.size(); ++b) {
            const size_t i = FCurrentRunning[b];
            if (!cut) {
                ++FStepsDone[i];
                continue;
            }
            // An empty batch counts as decided: a module that had nothing to send has also
            // completed this step.
            if (FRecords[i].State != TJobState::Running || !AllDecided(FCurrent[b]))
                continue;
            // This module's step ended before the stop; when nothing of the job was left for
            // it, it ended as any other (a backup's file is written after its read).
            if (++FStepsDone[i] == FiSteps && FAction != TJobAction::Backup)
                ConcludeOne(i);
        }
        // Comes after the loop, so a module that just completed its last step is concluded first
        // and keeps that result.
        if (cut)
            CancelUnfinished();
        FCurrent.clear();
        FCurrentRunning.clear();
        ANext();
    });
}

// Orders still waiting or never sent are undecided; a timeout is a decision.
bool TFleetJob::Decided(const TOrder *AOrder)
{
    const TOrderStatus status = AOrder->OrderStatus();
    return status == osSuccess || status == osFailure || status == osRequestTimedOut;
}

bool TFleetJob::AllDecided(const TJobBatch &ABatch)
{
    return std::all_of(ABatch.Orders.begin(), ABatch.Orders.end(),
                       [](const TOrder *AOrder) { return Decided(AOrder); });
}

// Returns true only for a success, which it notes in the replies. Any other status ends the module
// through Advance, so callers need not set a state themselves.
bool TFleetJob::Outcome(size_t AIndex, const TOrder *AOrder, const QString &AsCmd)
{
    TJobRecord &r = FRecords[AIndex];
    // What went out, on one line and with any key masked; a quick action's command is a whole
    // line, masked as the log masks it.
    const bool line = FAction == TJobAction::Command;
    const QString reply = line ? MaskedText(OneLine(AOrder->sNewRcv()))
                               : ShownReply(AsCmd, OneLine(AOrder->sNewRcv()));
    QString what = QStringLiteral("AT+") + AsCmd;
    if (line)
        what = MaskedText(OneLine(AOrder->sToSendText()));
    else if (AOrder->AsSave() != nullptr && AOrder->sToSendText().contains(QLatin1Char('='))) {
        // Taken from the text sent, not from the wanted value: everything after the first "=" goes
        // through ShownValues before it reaches the record.
        const QString sent = OneLine(AOrder->sToSendText());
        what += QLatin1Char('=') + ShownValues(AsCmd, sent.mid(sent.indexOf(QLatin1Char('=')) + 1));
    }
    switch (AOrder->OrderStatus()) {
    case osSuccess:
        r.Replies << what + QStringLiteral(" -> ") + reply;
        return true;
    case osFailure:
        r.Replies << what + QStringLiteral(" -> ") + reply;
        Advance(AIndex, TJobEvent::Failed,
                QStringLiteral("%1 refused: %2")
                    .arg(what, reply.isEmpty() ? QStringLiteral("?") : reply),
                reply);
        return false;
    case osRequestTimedOut:
    case osWaitResult:
    case osUnExecuted: // never sent: the module had stopped answering before it
        break;
    }
    // A restart the module answered is its answer only once the module is back: timed out,
    // but not as if it had never answered.
    if (const auto restart = RestartTimeOf(AOrder->sToSendText());
        restart.count() > 0 && !reply.isEmpty()) {
        r.Replies << what + QStringLiteral(" -> ") + reply;
        Advance(AIndex, TJobEvent::TimedOut,
                QStringLiteral("%1 answered %2, but the module did not come back within %3 s "
                               "after restarting")
                    .arg(what, reply)
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(restart).count()));
        return false;
    }
    // Reached by orders that timed out, were still waiting or were never sent, unless a restarting
    // command had been answered.
    Advance(AIndex, TJobEvent::TimedOut, QStringLiteral("no reply to %1").arg(what));
    return false;
}

// Asks one query per change in the order of Changes, because ReadDone pairs order k with change k.
void TFleetJob::Read(bool AbAfter, std::function<void()> ANext)
{
    const std::vector<size_t> running = Running();
    std::vector<TJobBatch> batches;
    for (size_t i : running) {
        TJobBatch batch{FTargets[i].Dev, {}};
        for (const TJobChange &c : FRecords[i].Changes) {
            TQueryOrder *q = batch.Dev->Orders().AddQuery(c.sCmd);
            q->setBExpand(true);
            batch.Orders.push_back(q);
        }
        batches.push_back(std::move(batch));
    }
    if (batches.empty())
        return ANext();
    RunBatches(
        running, std::move(batches),
        [this, AbAfter](bool AbCut) { ReadDone(AbAfter, AbCut, FCurrentRunning, FCurrent); },
        std::move(ANext));
}

void TFleetJob::ReadDone(bool AbAfter, bool AbCut, const std::vector<size_t> &ARunning,
                         const std::vector<TJobBatch> &ABatches)
{
    for (size_t b = 0; b < ABatches.size(); ++b) {
        const size_t i = ARunning[b];
        TJobRecord &r = FRecords[i];
        for (size_t k = 0; k < r.Changes.size(); ++k) {
            TJobChange &c = r.Changes[k];
            const TOrder *order = ABatches[b].Orders[k];
            // An order cut short by a stop says nothing about the module, so neither a timeout nor
            // a value is recorded for it.
            if (AbCut && !Decided(order))
                break;
            // A backup keeps what the module has: a command its firmware refuses is left out
            // (and said), rather than the module going without any backup; but a backup that
            // lacks a command is no success, since a restore would leave that value as it is.
            if (FAction == TJobAction::Backup && order->OrderStatus() == osFailure) {
                const QString reply = ShownReply(c.sCmd, OneLine(order->sNewRcv()));
                r.Replies << QStringLiteral("AT+%1 -> %2").arg(c.sCmd, reply);
                // Refusals add up to a text such as "backup incomplete: AT+A (...), AT+B (...)".
                // The file is still written with the other values; ConcludeOne then turns this
                // reason into a failure.
                r.sReason += (r.sReason.isEmpty() ? QStringLiteral("backup incomplete: ")
                                                  : QStringLiteral(", ")) +
                             QStringLiteral("AT+%1 (%2)").arg(c.sCmd, reply);
                continue;
            }
            // The module has ended here, so its remaining replies are not looked at.
            if (!Outcome(i, order, c.sCmd))
                break;
            QString values;
            if (!ValuesOfQueryReply(order->sNewRcv(), values)) {
                Advance(i, TJobEvent::Failed,
                        QStringLiteral("AT+%1 gave no values: %2")
                            .arg(c.sCmd, OneLine(order->sNewRcv())),
                        OneLine(order->sNewRcv()));
                // (no "+OK=": nothing of the module's values is in the reply)
                break;
            }
            values.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
            if (AbAfter) {
                c.sAfter = values;
                c.bReadBack = true;
            } else {
                c.sBefore = values;
                c.bRead = true;
                // Send and WillSend go by this flag. It comes from Same and not from comparing
                // texts, so the rules for choice fields apply here as well.
                c.bDiffers = !Same(c, values);
            }
        }
    }
}

// Must agree with the condition in Send: if Send wrote a setting this did not foresee, the module
// would be changed without a backup.
bool TFleetJob::WillSend(const TJobRecord &ARecord) const
{
    if (FOptions.bSendAll)
        return !ARecord.Changes.empty();
    return std::any_of(ARecord.Changes.begin(), ARecord.Changes.end(),
                       [](const TJobChange &AChange) { return AChange.bDiffers; });
}

void TFleetJob::Backup(std::function<void()> ANext)
{
    // An apply or a restore backs up only what it is about to overwrite: a run that changes
    // nothing leaves no backup behind, and the newest backup stays the one before the change.
    std::vector<size_t> running;
    for (size_t i : Running())
        if (FAction == TJobAction::Backup || WillSend(FRecords[i]))
            running.push_back(i);
    // Returns before the folder is made, so no empty one appears when there is nothing to keep.
    if (running.empty())
        return ANext();
    QString error;
    FsBackupFolder =
        MakeBackupFolder(FOptions.sBackupRoot, FOptions.Now, error,
                         FAction == TJobAction::Restore ? BeforeRestoreEnding() : QString());
    if (FsBackupFolder.isEmpty()) {
        // Failing these modules takes them out of Running(), so Send does not touch them. Modules
        // that needed no backup go on.
        for (size_t i : running)
            Advance(i, TJobEvent::Failed, QStringLiteral("no backup: %1").arg(error));
        return ANext();
    }
    BackupFrom(running, 0, std::move(ANext));
}

void TFleetJob::BackupFrom(const std::vector<size_t> &ARunning, size_t AFrom,
                           std::function<void()> ANext)
{
    // The first slice skips this question because AfterRead has just asked it.
    if (AFrom > 0 && Stopped())
        return ANext();
    // A file each takes a few milliseconds on a busy disk: written in slices, with the runner's
    // event loop (if any) turning between them, so a thousand modules stall nothing.
    QElapsedTimer clock;
    clock.start();
    size_t n = AFrom;
    for (; n < ARunning.size(); ++n) {
        // The first file of a slice is written without looking at the clock, so each slice makes
        // progress even when one write takes longer than the limit.
        if (n > AFrom && clock.elapsed() >= CBackupSliceMs)
            break;
        BackupOne(ARunning[n]);
    }
    if (n == ARunning.size())
        return ANext();
    // No orders are passed: the runner is used only to come back later with the next slice.
    FStart({}, [this, ARunning, n, ANext = std::move(ANext)]() mutable {
        BackupFrom(ARunning, n, std::move(ANext));
    });
}

void TFleetJob::BackupOne(size_t AIndex)
{
    TJobRecord &r = FRecords[AIndex];
    std::vector<TJobSetting> settings;
    // Only values really read go into the file; an unread one would be stored as empty and be put
    // back as empty by a restore.
    for (const TJobChange &c : r.Changes)
        if (c.bRead)
            settings.push_back({c.sCmd, c.sBefore});
    if (settings.empty()) {
        Advance(AIndex, TJobEvent::Failed, QStringLiteral("no backup: the module gave no value"));
        return;
    }
    const QString path = QDir(FsBackupFolder).filePath(BackupFileName(r.Module));
    QString error;
    // Without its backup a module is not touched.
    if (!WriteSettingsFile(path, settings, error)) {
        Advance(AIndex, TJobEvent::Failed, QStringLiteral("no backup: %1").arg(error));
        return;
    }
    // A restore's record names the backup it puts back; its copy is in the job's folder.
    if (FAction != TJobAction::Restore)
        r.sBackupFile = path;
}

// Sends the wanted values of the running modules and marks the confirmed ones with bSent. Settings
// that match already are left out unless bSendAll is set, so an order's position differs from its
// change's: if changes 1 and 3 of a module differ, its orders 0 and 1 map to them through sent.
void TFleetJob::Send(std::function<void()> ANext)
{
    const std::vector<size_t> running = Running();
    std::vector<TJobBatch> batches;
    std::vector<std::vector<size_t>> sent; // change index per order
    for (size_t i : running) {
        TJobBatch batch{FTargets[i].Dev, {}};
        std::vector<size_t> which;
        const std::vector<TJobChange> &changes = FRecords[i].Changes;
        for (size_t k = 0; k < changes.size(); ++k) {
            if (FAction == TJobAction::Command) {
                TSaveOrder *order = batch.Dev->Orders().AddSave(changes[k].sCmd, QString());
                // For a command sWanted is the whole line, so it replaces the text the order would
                // build itself.
                order->setSToSendText(changes[k].sWanted);
                batch.Orders.push_back(order);
                which.push_back(k);
                continue;
            }
            if (!changes[k].bDiffers && !FOptions.bSendAll)
                continue;
            batch.Orders.push_back(
                batch.Dev->Orders().AddSave(changes[k].sCmd, changes[k].sWanted));
            which.push_back(k);
        }
        // Added even when empty, to keep batches and sent in line with running.
        batches.push_back(std::move(batch));
        sent.push_back(std::move(which));
    }
    bool any = false;
    for (const TJobBatch &b : batches)
        any = any || !b.Orders.empty();
    // With no order at all the runner is not called, and the modules go on to the next step still
    // running.
    if (!any)
        return ANext();
    RunBatches(
        running, std::move(batches),
        [this, sent = std::move(sent)](bool AbCut) {
            for (size_t b = 0; b < FCurrent.size(); ++b) {
                const size_t i = FCurrentRunning[b];
                for (size_t n = 0; n < sent[b].size(); ++n) {
                    // Turns the order's position back into its change.
                    TJobChange &c = FRecords[i].Changes[sent[b][n]];
                    if (AbCut && !Decided(FCurrent[b].Orders[n]))
                        break;
                    // A refusal ends the module failed, but a transceiver that goes on sending
                    // may have had later saves confirmed: each is recorded as it went.
                    if (Outcome(i, FCurrent[b].Orders[n], c.sCmd))
                        c.bSent = true;
                }
            }
        },
        std::move(ANext));
}

void TFleetJob::Conclude()
{
    for (size_t i : Running())
        ConcludeOne(i);
}

// Gives a running module its final state. Differences found by the read back come first, then
// "unchanged" when nothing was confirmed as sent, and only then success.
void TFleetJob::ConcludeOne(size_t AIndex)
{
    const TJobRecord &r = FRecords[AIndex];
    // The reason was collected by ReadDone from refused queries. It is passed on so that Advance
    // keeps it with the failure.
    if (FAction == TJobAction::Backup && !r.sReason.isEmpty()) {
        Advance(AIndex, TJobEvent::Failed, r.sReason);
        return;
    }
    // Diff and Command are not verified: a Diff ends as done even when values differ, and the
    // differences stay in the changes.
    const bool changes = FAction == TJobAction::Apply || FAction == TJobAction::Restore;
    const bool verify = FOptions.bVerify && changes;
    QStringList differ;
    for (const TJobChange &c : r.Changes)
        if (verify && !Same(c, c.sAfter))
            differ << QStringLiteral("%1: the module holds %2 (sent %3)")
                          .arg(c.sCmd, ShownValues(c.sCmd, c.sAfter),
                               ShownValues(c.sCmd, c.sWanted));
    const bool sent = std::any_of(r.Changes.begin(), r.Changes.end(),
                                  [](const TJobChange &AChange) { return AChange.bSent; });
    if (!differ.isEmpty())
        Advance(AIndex, TJobEvent::Differs, differ.join(QStringLiteral("; ")));
    else if (changes && !sent)
        Advance(AIndex, TJobEvent::Unchanged);
    else
        Advance(AIndex, verify ? TJobEvent::Verified : TJobEvent::Done, RestartNote(AIndex));
}

QString TFleetJob::RestartNote(size_t AIndex) const
{
    // Starts from the reason already noted, because Advance replaces the old one when it is given
    // a text.
    QString note = FRecords[AIndex].sReason;
    const auto add = [&note](const QString &AsText) {
        note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + AsText;
    };
    if (FRestarted[AIndex])
        add(QStringLiteral("restarted, found again at %1").arg(FRecords[AIndex].Module.sIp));
    else if (SentNeedsRestart(AIndex))
        add(QStringLiteral("takes effect after restart"));
    return note;
}

bool TFleetJob::Same(const TJobChange &AChange, const QString &AsModuleValues) const
{
    // The choice fields are looked up by the command in upper case, so the keys of ChoiceFields
    // must be upper case; a command without an entry gets the default value.
    return SameModuleValues(AsModuleValues, AChange.sWanted,
                            FOptions.ChoiceFields.value(AChange.sCmd.toUpper()));
}

void TFleetJob::CancelUnfinished()
{
    for (size_t i = 0; i < FRecords.size(); ++i)
        Advance(i, TJobEvent::Cancel, QStringLiteral("the job was stopped"));
}

QString JobSummary(const std::vector<TJobRecord> &ARecords,
                   const std::function<QString(TJobState)> &AStateText, const QString &AsHead)
{
    // This is the order of the parts in the summary. A state missing from the list would be
    // counted nowhere, so a new state has to be added here.
    constexpr std::array<TJobState, 11> order{
        TJobState::Verified,  TJobState::Ok,       TJobState::Unchanged,  TJobState::Differs,
        TJobState::Failed,    TJobState::TimedOut, TJobState::NotStarted, TJobState::Skipped,
        TJobState::Cancelled, TJobState::Running,  TJobState::Queued};
    QStringList parts;
    for (const TJobState s : order) {
        int n = 0;
        for (const TJobRecord &r : ARecords)
            n += r.State == s ? 1 : 0;
        // States no module is in are left out: two modules verified and one failed give two parts
        // after "3 modules: ".
        if (n > 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(
                AStateText ? AStateText(s)
                           : JobStateWord(s).replace(QLatin1Char('-'), QLatin1Char(' ')));
    }
    QString head;
    // AsHead needs a %1, which takes the number of modules.
    if (!AsHead.isEmpty())
        head = AsHead.arg(ARecords.size());
    else
        head = ARecords.size() == 1 ? QStringLiteral("1 module")
                                    : QStringLiteral("%1 modules").arg(ARecords.size());
    return parts.isEmpty() ? head : head + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString JobActionWord(TJobAction AAction)
{
    switch (AAction) {
    case TJobAction::Backup:
        return QStringLiteral("backup");
    case TJobAction::Diff:
        return QStringLiteral("diff");
    case TJobAction::Apply:
        return QStringLiteral("apply");
    case TJobAction::Command:
        return QStringLiteral("command");
    case TJobAction::Restore:
        // Leaves the switch for the return below it, so the function also returns a word after the
        // last case. Without a default, a compiler that checks enum switches can point out an
        // action added later.
        break;
    }
    return QStringLiteral("restore");
}
