#pragma once
// How a simulated module misbehaves on purpose, for tests of the tool's error paths.

#include "SimFaults.h"
#include "SimWifiOptions.h"

#include <QSet>
#include <QString>

struct SimBehaviour
{
    bool echo = false;       // reply begins with the command text as received
    bool split = false;      // reply leaves in two pieces (two datagrams, or a paused write)
    bool errorAll = false;   // every command answers "+ERR=-1"
    QSet<QString> errorCmds; // upper-case command words that answer "+ERR=-1"
    QSet<QString> forgets;   // upper-case words whose save answers "+OK" but keeps nothing
    QSet<QString> refusals;  // upper-case words whose save answers "+ERR=-1" (a read answers)
    int silentAfter = -1;    // answer this many commands, then none; -1: no limit
    int delayMs = 0;         // wait before each answer
    bool nameFirst = false;  // search answer "IP,name,MAC,version"
    QString saidIp;          // the address the search answer reports (behind a router); empty: own
    QString mac;             // another module's MAC (a cloned configuration); empty: numbered
    bool bareValues = false; // answers "+OK=a b,c" without quoting any value
    SimWifiOptions wifi;     // scan, restart and upgrade
    SimFaults faults;        // hostile answering, drawn from the module's own generator

    // Applies one option such as "echo", "delay=200" or "error=VER" (the names of the global
    // command-line options without their dashes). Returns false and sets error for a bad one.
    bool apply(const QString &key, const QString &value, QString *error);
};
