#pragma once
// Helper processes of the network tests (the module simulator, a port holder, `ip netns exec`):
// started, waited for with a bounded wait, and ended by their own id when the test is done.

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
    // Terminates it (then kills it) by its own pid and reaps it.
    void Stop();
    qint64 Pid() const { return FProc.processId(); }
    // Everything it wrote so far.
    QByteArray Stdout();
    QByteArray Stderr();

private:
    void Collect();

    QProcess FProc;
    QByteArray FOut;
    QByteArray FErr;
};

// A UDP port that nothing on this host uses on any address (checked on the wildcard address).
quint16 FreeUdpPort();
// An executable of this build, from VANTA_BIN_DIR.
QString BinPath(const QString &AsName);
// Runs a short command to its end (bounded); returns its exit code, -1 when it could not run.
int RunCommand(const QString &AsProgram, const QStringList &AArgs, QByteArray *AOutput = nullptr,
               int AiTimeoutMs = 10000);
