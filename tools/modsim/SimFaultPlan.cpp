#include "SimFaultPlan.h"

#include <algorithm>

namespace {

// How far back a stale answer may come from.
constexpr int kRecentAnswers = 8;

} // namespace

SimFaultPlan::SimFaultPlan(SimFaults faults, int baseDelayMs, quint64 seed, int moduleNumber)
    : FFaults(faults), FiBaseDelayMs(baseDelayMs), FRandom(seed, quint64(moduleNumber))
{
}

SimPlan SimFaultPlan::plan(const SimReply &reply, qint64 nowMs, bool ofCommand)
{
    // Every draw is taken whether its fault is on or not, always in this order.
    const double staleRoll = ofCommand ? FRandom.unit() : 1.0;
    const quint64 stalePick = ofCommand ? FRandom.next() : 0;
    const int delay = FRandom.between(FFaults.delayMinMs, FFaults.delayMaxMs);
    const double loseRoll = FRandom.unit();
    const double duplicateRoll = FRandom.unit();
    const int duplicateDelay = FRandom.between(FFaults.duplicateMinMs, FFaults.duplicateMaxMs);

    SimPlan out;
    qint64 due = std::max(nowMs + FiBaseDelayMs + delay, FiLastDueMs);
    if (staleRoll < FFaults.stale && !FRecent.isEmpty())
        out.deliveries << SimDelivery{due, FRecent[int(stalePick % quint64(FRecent.size()))],
                                      SimDelivery::Kind::Stale};
    out.lost = loseRoll < FFaults.lose;
    if (!out.lost) {
        out.deliveries << SimDelivery{due, reply, SimDelivery::Kind::Answer};
        if (duplicateRoll < FFaults.duplicate) {
            due += duplicateDelay;
            out.deliveries << SimDelivery{due, reply, SimDelivery::Kind::Duplicate};
        }
    }
    if (!out.deliveries.isEmpty())
        FiLastDueMs = due;
    // A stale answer is a copy of one that went out, never the first sight of a lost one.
    if (!out.lost)
        remember(reply);
    return out;
}

void SimFaultPlan::remember(const SimReply &reply)
{
    const auto same = [&reply](const SimReply &r) { return r.bytes == reply.bytes; };
    FRecent.erase(std::remove_if(FRecent.begin(), FRecent.end(), same), FRecent.end());
    FRecent.append(reply);
    if (FRecent.size() > kRecentAnswers)
        FRecent.removeFirst();
}
