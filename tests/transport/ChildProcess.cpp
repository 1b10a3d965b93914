/*
 * Runs helper programs for tests and finds them a free UDP port. Start launches a program and
 * polls its output for a ready text; Collect moves new output into two growing buffers that Start,
 * Stop and the output getters share. RunCommand is separate and handles one short command from
 * start to exit.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QUdpSocket>

bool TChildProcess::Start(const QString &AsProgram, const QStringList &AArgs,
                          const QString &AsReady, int AiTimeoutMs, QString *AError)
{
    FProc.start(AsProgram, AArgs);
    if (!FProc.waitForStarted(5000)) {
        *AError = QStringLiteral("%1 did not start: %2").arg(AsProgram, FProc.errorString());
        return false;
    }
    const QDeadlineTimer deadline(AiTimeoutMs);
    while (!deadline.hasExpired()) {
        Collect();
        // Searches all output so far, since the ready text may arrive in pieces.
        if (FOut.contains(AsReady.toUtf8()))
            return true;
        if (FProc.state() == QProcess::NotRunning)
            break;
        FProc.waitForReadyRead(50);
    }
    // Picks up last words written just before an exit. After a timeout the process still runs
    // until Stop or the destructor ends it.
    Collect();
    *AError = QStringLiteral("%1 not ready: stdout \"%2\" stderr \"%3\"")
                  .arg(AsProgram, QString::fromUtf8(FOut), QString::fromUtf8(FErr));
    return false;
}

void TChildProcess::Stop()
{
    if (FProc.state() == QProcess::NotRunning)
        return;
    FProc.terminate();
    if (!FProc.waitForFinished(3000)) {
        FProc.kill();
        FProc.waitForFinished(3000);
    }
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

quint16 FreeUdpPort()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 30000));
        QUdpSocket probe;
        // An exclusive bind fails if the port is taken on any IPv4 address. The probe releases it
        // on return.
        if (probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
            return port;
    }
    return 0;
}

QString BinPath(const QString &AsName)
{
    return qEnvironmentVariable("VANTA_BIN_DIR") + QLatin1Char('/') + AsName;
}

int RunCommand(const QString &AsProgram, const QStringList &AArgs, QByteArray *AOutput,
               int AiTimeoutMs)
{
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(AsProgram, AArgs);
    if (!proc.waitForStarted(5000))
        return -1;
    if (!proc.waitForFinished(AiTimeoutMs)) {
        proc.kill();
        proc.waitForFinished(3000);
        return -1;
    }
    if (AOutput)
        *AOutput = proc.readAll();
    // A crash also counts as -1, because its exit code means nothing.
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}
