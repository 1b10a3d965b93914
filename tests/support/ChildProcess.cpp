/*
 * Runs helper programs through QProcess with bounded waits and gathers what they print. Output is
 * moved from QProcess into two growing buffers, and the waits search the whole standard output
 * buffer, not just its newest part. Start is Launch followed by a wait for a ready text; Run is
 * Launch followed by a wait for the exit. Stop and Finish first ask the process to terminate and
 * fall back on Kill.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace {
constexpr int CStartMs = 5000;
constexpr int CReapMs = 3000;
} // namespace

bool TChildProcess::Launch(const QString &AsProgram, const QStringList &AArgs)
{
    FProc.start(AsProgram, AArgs);
    return FProc.waitForStarted(CStartMs);
}

bool TChildProcess::Start(const QString &AsProgram, const QStringList &AArgs,
                          const QString &AsReady, int AiTimeoutMs, QString *AError)
{
    if (!Launch(AsProgram, AArgs)) {
        *AError = QStringLiteral("%1 did not start: %2").arg(AsProgram, FProc.errorString());
        return false;
    }
    if (WaitForOutput(AsReady.toUtf8(), 1, AiTimeoutMs))
        return true;
    *AError = QStringLiteral("%1 not ready: stdout \"%2\" stderr \"%3\"")
                  .arg(AsProgram, QString::fromUtf8(Stdout()), QString::fromUtf8(Stderr()));
    return false;
}

int TChildProcess::Run(const QString &AsProgram, const QStringList &AArgs, int AiTimeoutMs)
{
    if (!Launch(AsProgram, AArgs))
        return -1;
    if (!WaitForExit(AiTimeoutMs)) {
        Kill();
        return -1;
    }
    // A crash has no meaningful exit code, so it is reported as -1.
    return FProc.exitStatus() == QProcess::NormalExit ? FProc.exitCode() : -1;
}

// Occurrences count from the first output on: to wait for a second "ready" after one was seen,
// pass 2, not 1.
bool TChildProcess::WaitForOutput(const QByteArray &AText, int AiTimes, int AiTimeoutMs)
{
    const QDeadlineTimer deadline(AiTimeoutMs);
    for (;;) {
        // Collecting comes before the state check, so text printed just before the process ended
        // still counts.
        Collect();
        if (FOut.count(AText) >= AiTimes)
            return true;
        if (deadline.hasExpired() || FProc.state() == QProcess::NotRunning)
            return false;
        // Short slices of at most 50 ms let the loop look at the deadline and the process state
        // again.
        FProc.waitForReadyRead(int(qMin<qint64>(50, deadline.remainingTime())));
    }
}

bool TChildProcess::WaitForExit(int AiTimeoutMs)
{
    const bool ended = FProc.state() == QProcess::NotRunning || FProc.waitForFinished(AiTimeoutMs);
    Collect();
    return ended;
}

void TChildProcess::Stop()
{
    if (FProc.state() == QProcess::NotRunning)
        return;
    FProc.terminate();
    if (!FProc.waitForFinished(CReapMs))
        Kill();
    Collect();
}

// A process that had already ended gives false, even if its exit code was 0. One that dies of the
// SIGTERM instead of handling it counts as crashed and gives false too.
bool TChildProcess::Finish(int AiTimeoutMs)
{
    if (FProc.state() == QProcess::NotRunning)
        return false;
    FProc.terminate();
    if (!FProc.waitForFinished(AiTimeoutMs)) {
        Kill();
        return false;
    }
    Collect();
    return FProc.exitStatus() == QProcess::NormalExit && FProc.exitCode() == 0;
}

void TChildProcess::Kill()
{
    if (FProc.state() == QProcess::NotRunning)
        return;
    FProc.kill();
    FProc.waitForFinished(CReapMs);
    Collect();
}

void TChildProcess::Collect()
{
    FOut += FProc.readAllStandardOutput();
    FErr += FProc.readAllStandardError();
}

QByteArray TChildProcess::Stdout()
{
    Collect();
    return FOut;
}

QByteArray TChildProcess::Stderr()
{
    Collect();
    return FErr;
}

QString BinPath(const QString &AsName)
{
    return qEnvironmentVariable("VANTA_BIN_DIR") + QLatin1Char('/') + AsName;
}

int RunCommand(const QString &AsProgram, const QStringList &AArgs, QByteArray *AOutput,
               int AiTimeoutMs, const QByteArray &AInput)
{
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(AsProgram, AArgs);
    if (!proc.waitForStarted(CStartMs))
        return -1;
    if (!AInput.isEmpty())
        proc.write(AInput);
    // Without the end of input, a command that reads its standard input to the end would never
    // finish.
    proc.closeWriteChannel();
    if (!proc.waitForFinished(AiTimeoutMs)) {
        proc.kill();
        proc.waitForFinished(CReapMs);
        return -1;
    }
    // AOutput is left untouched when the command did not start or ran out of time.
    if (AOutput)
        *AOutput = proc.readAll();
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

bool HasProgram(const QString &AsName)
{
    return !QStandardPaths::findExecutable(AsName).isEmpty();
}
