#pragma once
// What a fleet job knows of each module: who it is, where it stands and why, how long it took,
// what it answered, and per command the value before, the value wanted and the value read back.

#include "jobs/uJobState.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct TJobModule
{
    QString sIp;
    QString sMac;
    QString sName;
    QString sVersion;
    bool bMacRepeated = false;
};

struct TJobChange
{
    QString sCmd;
    QString sBefore;        // as the module reported it before anything was sent
    QString sWanted;        // as the file gives it (and as it was sent)
    QString sAfter;         // as read back after the save (verify only)
    bool bRead = false;     // sBefore holds the module's answer
    bool bDiffers = false;  // the module held another value than the wanted one
    bool bSent = false;     // the save went out and the module confirmed it
    bool bReadBack = false; // sAfter holds the module's answer
};

struct TJobRecord
{
    TJobModule Module;
    TJobState State = TJobState::Queued;
    QString sReason;     // why it did not end as asked; empty otherwise
    QString sReply;      // the module's answer that decided a failure
    QStringList Replies; // every exchange, "AT+CMD -> answer"
    QDateTime Started;
    QDateTime Finished;
    QString sBackupFile;
    std::vector<TJobChange> Changes;
    // Read back from a report: why Changes do not hold what the module was sent, exactly (a key
    // withheld, or a report that kept no such values); empty when they do.
    QString sCannotResend;
};
