#pragma once
// One Feedpost process for a test: started from the build's output folder, its standard output
// collected, killed by its pid when the object goes.

#include "tests/support/ChildProcess.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <functional>

class FeedpostRun
{
public:
    static QString program();

    // `prepare` may set up the process further before it starts (environment, output file,
    // child modifier).
    explicit FeedpostRun(const QStringList &arguments,
                         const std::function<void(QProcess &)> &prepare = {});
    ~FeedpostRun() { kill(); }
    FeedpostRun(const FeedpostRun &) = delete;
    FeedpostRun &operator=(const FeedpostRun &) = delete;

    // Everything it printed so far (reads what is waiting in the pipe).
    QByteArray output() { return FProcess.Stdout(); }
    // How often `text` occurs in the output so far.
    int count(const QByteArray &text) { return int(output().count(text)); }
    // Waits until the output holds `text` `times` times.
    bool waitForOutput(const QByteArray &text, int times = 1, int timeoutMs = 20000)
    {
        return FProcess.WaitForOutput(text, times, timeoutMs);
    }
    // Waits for the process to end by itself; false if it does not within timeoutMs.
    bool waitForExit(int timeoutMs = 10000) { return FProcess.WaitForExit(timeoutMs); }

    QProcess &process() { return FProcess.Process(); }
    bool isRunning() const { return FProcess.IsRunning(); }
    // SIGKILL to this child's pid only.
    void kill() { FProcess.Kill(); }

private:
    TChildProcess FProcess;
};
