/*
 * Reads one module's settings at a time, keeps them in the history folder and commits what
 * changed. Prepare must succeed first, as it fills the command list that CaptureOne reads with and
 * opens the history. CaptureOne rewrites the module's file and notes the change in FChanges;
 * Commit turns the noted changes into one commit and empties the list.
 */
#include "tools/cli/CliWatchCapture.h"

#include "jobs/uFleetJob.h"
#include "jobs/uJobCommands.h"
#include "jobs/uJobValues.h"
#include "model/uOrder.h"
#include "tools/cli/CliCommands.h"
#include "tools/cli/CliSession.h"
#include "watch/uDrift.h"

#include <QElapsedTimer>

bool TWatchCapture::Prepare(const TCliOptions &AOptions, const QString &AsHistoryDir,
                            QString &AsError)
{
    TOrders orders;
    if (!LoadQueryOrders(DbFileOf(AOptions), orders, AsError))
        return false;
    // Comes before the desired file, which is read against these settable commands. The history is
    // opened last, so a bad desired file ends the set-up before the history folder is touched.
    JobCommandInfo(orders, FSettable, FChoiceFields);
    FbDesired = !AOptions.Watch.sDesired.isEmpty();
    if (FbDesired && !ReadDesiredSettings(AOptions.Watch.sDesired, FSettable, FDesired, AsError))
        return false;
    return FHistory.Open(AsHistoryDir, AOptions.Watch.bAdoptHistory, AsError);
}

TCaptureResult TWatchCapture::CaptureOne(TCliSession &ASession, TDevice *ADev)
{
    TCaptureResult result;
    const TCliModule seen = ASession.ModuleOf(ADev);
    const TJobModule module{seen.sIp, seen.sMac, seen.sName, seen.sVersion, seen.bMacRepeated};
    result.sMac = module.sMac;
    // Files are named by MAC: two modules with one MAC would overwrite each other's history.
    const QString why = seen.bMacRepeated ? QStringLiteral("another module reports the same MAC")
                                          : ASession.WhyNotAddressable(ADev);
    if (!why.isEmpty()) {
        result.sError = why;
        return result;
    }
    QElapsedTimer busy;
    busy.start();
    // A backup job of one module: it reads through the module's own queue and keeps nothing on
    // disk itself.
    TFleetJob job(TJobAction::Backup, TJobOptions(),
                  [&ASession](const std::vector<TJobBatch> &ABatches) {
                      std::vector<TCliJob> jobs;
                      for (const TJobBatch &b : ABatches)
                          jobs.push_back(TCliJob{b.Dev, b.Orders});
                      ASession.RunOrders(jobs);
                  });
    job.Add(TJobTarget{ADev, module, FSettable, QString(), QString()});
    job.Run([&ASession] { return ASession.Interrupted(); });
    result.iBusyMs = busy.elapsed();
    // Exactly one target was added, so the first record is this module's.
    const TJobRecord &r = job.Records().front();
    if (!IsJobSuccess(r.State)) {
        result.sError = r.sReason.isEmpty() ? JobStateWord(r.State) : r.sReason;
        return result;
    }
    std::vector<TJobSetting> held;  // as the module holds them, for drift
    std::vector<TJobSetting> shown; // keys masked, for the history
    for (const TJobChange &c : r.Changes) {
        // A command without an answer is left out of both lists, so an unread value is not taken
        // for an empty one.
        if (!c.bRead)
            continue;
        held.push_back({c.sCmd, c.sBefore});
        shown.push_back({c.sCmd, ShownValues(c.sCmd, c.sBefore)});
    }
    // When the file cannot be kept, bOk stays false and sError holds the reason; nothing is noted
    // for the commit.
    TCaptureChange change;
    if (!KeepCapture(FHistory.Dir(), module, shown, change, result.sError))
        return result;
    if (!change.Commands.isEmpty())
        Remember(change);
    // Compares the unmasked values, because a masked key would not match the desired one. A module
    // without an entry in the desired file gets no drift.
    if (const std::vector<TJobSetting> *desired = FbDesired ? FDesired.For(module.sMac) : nullptr)
        result.Drift = DriftedCommands(*desired, held, FChoiceFields);
    result.bOk = true;
    return result;
}

void TWatchCapture::Remember(const TCaptureChange &AChange)
{
    // A commit that failed leaves its changes here; the module's next change joins them.
    for (TCaptureChange &c : FChanges)
        if (c.sMac == AChange.sMac) {
            // Each command is listed once per module: with A and B waiting and B and C new, the
            // entry holds A, B and C.
            for (const QString &cmd : AChange.Commands)
                if (!c.Commands.contains(cmd))
                    c.Commands << cmd;
            return;
        }
    FChanges.push_back(AChange);
}

bool TWatchCapture::Commit(QString &AsSubject, QString &AsError)
{
    AsSubject.clear();
    if (FChanges.empty())
        return true;
    const QString message = CaptureCommitMessage(FChanges);
    bool committed = false;
    if (!FHistory.CommitAll(message, committed, AsError))
        return false; // the changes stay listed and go with the next commit
    FChanges.clear();
    // The first line of the message is the subject. It stays empty when CommitAll succeeded
    // without making a commit, and the caller then reports that nothing changed.
    if (committed)
        AsSubject = message.section(QLatin1Char('\n'), 0, 0);
    return true;
}
