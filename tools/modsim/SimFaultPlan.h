#pragma once
// Decides, for one module, when each of its answers leaves and which faults it suffers. Answers
// of one module leave in order: each is due no earlier than the one before it. The draws come
// from the module's own generator in a fixed number per answer, so the faults one module suffers
// depend only on its own traffic and the seed, and turning one fault on leaves the others as
// they were.

#include "SimFaults.h"
#include "SimModule.h"
#include "SimRandom.h"

#include <QList>

struct SimDelivery
{
    enum class Kind
    {
        Answer,
        Duplicate,
        Stale
    };
    qint64 dueMs = 0; // on the clock the plan was given
    SimReply reply;
    Kind kind = Kind::Answer;
};

struct SimPlan
{
    QList<SimDelivery> deliveries; // in the order they leave
    bool lost = false;             // the answer itself is not among them
};

class SimFaultPlan
{
public:
    // baseDelayMs is the fixed --delay, added to the random one.
    SimFaultPlan(SimFaults faults, int baseDelayMs, quint64 seed, int moduleNumber);

    // Plans one answer produced at nowMs. ofCommand: the first answer to a command (a stale
    // copy may precede it); false for answers that follow later (scan pieces, upgrade outcome).
    SimPlan plan(const SimReply &reply, qint64 nowMs, bool ofCommand);

private:
    void remember(const SimReply &reply);

    SimFaults FFaults;
    int FiBaseDelayMs;
    SimRandom FRandom;
    qint64 FiLastDueMs = 0;
    QList<SimReply> FRecent; // the last distinct answers sent, oldest first
};
