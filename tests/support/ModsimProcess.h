#pragma once
// Runs the module simulator as a child process for a test and ends it again.

#include "ChildProcess.h"

#include <QString>
#include <QStringList>

class ModsimProcess
{
public:
    // Starts modsim with the arguments (plus "--db" of a missing file unless one is given) and
    // waits for its ready line. False when it exited or did not get ready in time.
    // A wrapper (e.g. NetnsPair::Exec(ns)) runs modsim inside it; it must exec modsim so that
    // the process ended by stop() is modsim itself.
    bool start(const QStringList &arguments, const QStringList &wrapper = {});
    // Runs modsim to its end (for option errors); returns its exit code, -1 on a time-out.
    int run(const QStringList &arguments, QString *stderrText);
    // SIGTERM, then waits; true when it ended by itself with exit code 0.
    bool stop();

    QString readyLine() const { return FReady; }
    QString errors();
    qint64 pid() const { return FProcess.Pid(); }

    static QString program();

private:
    QStringList withDb(const QStringList &arguments) const;

    TChildProcess FProcess;
    QString FReady;
};
