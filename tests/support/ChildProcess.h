#pragma once
// Helper processes of the tests (the module simulator, vanta-cli, Feedpost, a port holder,
// `ip netns exec`): started, waited for with bounded waits, and ended by their own pid when the
// test is done.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class TChildProcess
{
public:
    TChildProcess() = default;
    ~TChildProcess() { Stop(); }
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    // Starts the program and waits until its standard output holds AsReady (or it ends or
    // AiTimeoutMs pass). False with the reason and the output so far.
    bool Start(const QString &AsProgram, const QStringList &AArgs, const QString &AsReady,
               int AiTimeoutMs, QString *AError);
    // Starts it without waiting for any output; false when it could not start.
    bool Launch(const QString &AsProgram, const QStringList &AArgs);
    // Runs it to its end; its exit code, -1 when it could not start, crashed or was killed
    // after AiTimeoutMs.
    int Run(const QString &AsProgram, const QStringList &AArgs, int AiTimeoutMs);
    // Terminates it (then kills it) by its own pid and reaps it.
    void Stop();
    // SIGTERM and a bounded wait: true when it then ended by itself with exit code 0.
    bool Finish(int AiTimeoutMs = 10000);
    // SIGKILL to its pid, and reaps it.
    void Kill();
    // Waits for it to end by itself; false when it still runs after AiTimeoutMs.
    bool WaitForExit(int AiTimeoutMs);
    // Waits until its standard output holds AText AiTimes times (false when it ends first or
    // the time runs out).
    bool WaitForOutput(const QByteArray &AText, int AiTimes, int AiTimeoutMs);

    qint64 Pid() const { return FProc.processId(); }
    bool IsRunning() const { return FProc.state() != QProcess::NotRunning; }
    // Set up further (environment, channels, child modifier) before Start/Launch.
    QProcess &Process() { return FProc; }
    // Everything it wrote so far.
    QByteArray Stdout();
    QByteArray Stderr();

private:
    void Collect();

    QProcess FProc;
    QByteArray FOut;
    QByteArray FErr;
};

// An executable of this build, from VANTA_BIN_DIR.
QString BinPath(const QString &AsName);
// Runs a short command to its end (bounded), AInput on its standard input; returns its exit
// code, -1 when it could not run. AOutput gets standard output and error together.
int RunCommand(const QString &AsProgram, const QStringList &AArgs, QByteArray *AOutput = nullptr,
               int AiTimeoutMs = 10000, const QByteArray &AInput = {});
// Whether a program is on PATH.
bool HasProgram(const QString &AsName);
