#pragma once
// One Feedpost process for a test: started from the build's output folder, its standard output
// collected, killed by its pid when the object goes.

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
    ~FeedpostRun();
    FeedpostRun(const FeedpostRun &) = delete;
    FeedpostRun &operator=(const FeedpostRun &) = delete;

    // Everything it printed so far (reads what is waiting in the pipe).
    QByteArray output();
    // How often `text` occurs in the output so far.
    int count(const QByteArray &text);
    // Waits (running the event loop) until the output holds `text` `times` times.
    bool waitForOutput(const QByteArray &text, int times = 1, int timeoutMs = 20000);
    // Waits for the process to end by itself; false if it does not within timeoutMs.
    bool waitForExit(int timeoutMs = 10000);

    QProcess &process() { return FProcess; }
    bool isRunning() const { return FProcess.state() != QProcess::NotRunning; }
    void kill();

private:
    QProcess FProcess;
    QByteArray FOutput;
};
