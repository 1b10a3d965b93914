#pragma once
// Runs the module simulator as a child process for a test and ends it again.

#include <QProcess>
#include <QString>
#include <QStringList>

class ModsimProcess
{
public:
    ~ModsimProcess();

    // Starts modsim with the arguments (plus "--db" of a missing file unless one is given) and
    // waits for its ready line. False when it exited or did not get ready in time.
    // A wrapper (e.g. "ip netns exec NS") runs modsim inside it; it must exec modsim so that
    // the process ended by stop() is modsim itself.
    bool start(const QStringList &arguments, const QStringList &wrapper = {});
    // Runs modsim to its end (for option errors); returns its exit code, -1 on a time-out.
    int run(const QStringList &arguments, QString *stderrText);
    // SIGTERM, then waits; true when it ended by itself with exit code 0.
    bool stop();

    QString readyLine() const { return FReady; }
    QString errors();
    QProcess &process() { return FProcess; }

    static QString program();
    // A port free on loopback right now, so parallel tests do not share one.
    static quint16 freePort();

private:
    QStringList withDb(const QStringList &arguments) const;

    QProcess FProcess;
    QString FReady;
};
