#pragma once
// The state of one module in a fleet job, and the one table that moves it. A module starts
// queued, runs, and ends in exactly one final state; nothing moves it out of a final state (a
// retry is a new job).

#include <QString>

enum class TJobState
{
    Queued,
    Running,
    Ok,        // done; nothing was read back
    Verified,  // done and every value read back as wanted
    Unchanged, // done: the module held every value already, so nothing was sent
    Differs,   // done, but the module holds another value than the one sent
    Failed,    // the module refused, or the work around it failed (the record says why)
    TimedOut,  // the module stopped answering
    Skipped,   // never started: nothing for this module to do, or it could not be prepared
    Cancelled, // the job was stopped before this module ended
    NotStarted // never started: nothing may be sent to it (its address is shared)
};

enum class TJobEvent
{
    Start,
    Done,
    Verified,
    Unchanged,
    Differs,
    Failed,
    TimedOut,
    Skip,
    Cancel,
    Refuse
};

// Moves AState by AEvent as the table allows; false (AState unchanged) for any other move.
bool AdvanceJobState(TJobState &AState, TJobEvent AEvent);

bool IsFinalJobState(TJobState AState);
// Ok, verified and unchanged: the module ended as asked.
bool IsJobSuccess(TJobState AState);

// The words of reports: "queued", "running", "ok", "verified", "unchanged", "differs", "failed",
// "timed-out", "skipped", "cancelled", "not-started" (those the command line's results share mean
// the same).
QString JobStateWord(TJobState AState);
bool JobStateFromWord(const QString &AsWord, TJobState &AState);
