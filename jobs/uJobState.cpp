/*
 * Moves a module's job state through a fixed table and turns states into report words and back.
 * AdvanceJobState looks up the present state and the event in CMoves; both word functions share
 * CWords, so a written word reads back as the same state. A new state needs rows in both tables
 * and a look at the two predicates.
 */
#include "jobs/uJobState.h"

#include <array>
#include <utility>

namespace {

// One row: in From, Event leads to To. No pair of From and Event occurs twice, so row order has no
// effect.
struct TMove
{
    TJobState From;
    TJobEvent Event;
    TJobState To;
};

// Every allowed move; anything else is refused, so a late reply cannot revive a module that
// was cancelled or turn a failure into success.
constexpr std::array<TMove, 13> CMoves{{
    {TJobState::Queued, TJobEvent::Start, TJobState::Running},
    {TJobState::Queued, TJobEvent::Skip, TJobState::Skipped},
    {TJobState::Queued, TJobEvent::Cancel, TJobState::Cancelled},
    {TJobState::Running, TJobEvent::Done, TJobState::Ok},
    {TJobState::Running, TJobEvent::Verified, TJobState::Verified},
    {TJobState::Running, TJobEvent::Unchanged, TJobState::Unchanged},
    {TJobState::Running, TJobEvent::Differs, TJobState::Differs},
    {TJobState::Running, TJobEvent::Failed, TJobState::Failed},
    {TJobState::Running, TJobEvent::TimedOut, TJobState::TimedOut},
    {TJobState::Running, TJobEvent::Skip, TJobState::Skipped},
    {TJobState::Running, TJobEvent::Cancel, TJobState::Cancelled},
    {TJobState::Queued, TJobEvent::Failed, TJobState::Failed},
    {TJobState::Queued, TJobEvent::Refuse, TJobState::NotStarted},
}};

// These words are stored in reports: changing one makes ReadJobReport refuse reports that hold the
// old word.
constexpr std::array<std::pair<TJobState, const char *>, 11> CWords{{
    {TJobState::Queued, "queued"},
    {TJobState::Running, "running"},
    {TJobState::Ok, "ok"},
    {TJobState::Verified, "verified"},
    {TJobState::Unchanged, "unchanged"},
    {TJobState::Differs, "differs"},
    {TJobState::Failed, "failed"},
    {TJobState::TimedOut, "timed-out"},
    {TJobState::Skipped, "skipped"},
    {TJobState::Cancelled, "cancelled"},
    {TJobState::NotStarted, "not-started"},
}};

} // namespace

bool AdvanceJobState(TJobState &AState, TJobEvent AEvent)
{
    for (const TMove &m : CMoves) {
        if (m.From == AState && m.Event == AEvent) {
            AState = m.To;
            return true;
        }
    }
    return false;
}

bool IsFinalJobState(TJobState AState)
{
    // Defined by exclusion, so a newly added state counts as final unless it is named here.
    return AState != TJobState::Queued && AState != TJobState::Running;
}

bool IsJobSuccess(TJobState AState)
{
    return AState == TJobState::Ok || AState == TJobState::Verified ||
           AState == TJobState::Unchanged;
}

QString JobStateWord(TJobState AState)
{
    for (const auto &w : CWords)
        if (w.first == AState)
            return QString::fromLatin1(w.second);
    return QString();
}

bool JobStateFromWord(const QString &AsWord, TJobState &AState)
{
    for (const auto &w : CWords) {
        // The match is exact, letter case included; without one AState keeps its value.
        if (AsWord == QLatin1String(w.second)) {
            AState = w.first;
            return true;
        }
    }
    return false;
}
