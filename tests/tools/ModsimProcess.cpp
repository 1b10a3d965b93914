/*
 * Drives one modsim child process through a QProcess. start launches it and blocks until its first
 * output line, which must begin with "modsim: "; stop or, failing that, the destructor ends it.
 * run is the separate path for invocations expected to exit by themselves.
 */
#include "ModsimProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QUdpSocket>
#include <QtTest>

namespace {
constexpr int kStartMs = 10000;
}

QString ModsimProcess::program()
{
    return QDir(qEnvironmentVariable("VANTA_BIN_DIR")).filePath(QStringLiteral("modsim"));
}

quint16 ModsimProcess::freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

ModsimProcess::~ModsimProcess()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QStringList ModsimProcess::withDb(const QStringList &arguments) const
{
    if (arguments.contains(QStringLiteral("--db")))
        return arguments;
    // The built-in command set, whatever the delivered database holds today.
    return arguments + QStringList{QStringLiteral("--db"), QStringLiteral("/nonexistent/data.db")};
}

bool ModsimProcess::start(const QStringList &arguments, const QStringList &wrapper)
{
    // With a wrapper, its first element becomes the program and the rest go before modsim's path,
    // so {ip, netns, exec, NS} runs "ip netns exec NS" followed by modsim and its arguments.
    if (wrapper.isEmpty())
        FProcess.start(program(), withDb(arguments));
    else
        FProcess.start(wrapper.first(),
                       wrapper.mid(1) + QStringList{program()} + withDb(arguments));
    if (!FProcess.waitForStarted(kStartMs))
        return false;
    const QDeadlineTimer deadline(kStartMs);
    // A ready read may deliver only part of a line, so waiting goes on until a whole one is there
    // or the shared deadline passes.
    while (!FProcess.canReadLine() && !deadline.hasExpired()) {
        if (!FProcess.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (!FProcess.canReadLine())
        return false;
    FReady = QString::fromLocal8Bit(FProcess.readLine()).trimmed();
    return FReady.startsWith(QLatin1String("modsim: "));
}

int ModsimProcess::run(const QStringList &arguments, QString *stderrText)
{
    FProcess.start(program(), withDb(arguments));
    if (!FProcess.waitForFinished(kStartMs))
        return -1;
    *stderrText = errors();
    // A crash leaves no meaningful exit code and is reported as -1, like a time-out.
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
}

bool ModsimProcess::stop()
{
    FProcess.terminate();
    return FProcess.waitForFinished(kStartMs) && FProcess.exitStatus() == QProcess::NormalExit &&
           FProcess.exitCode() == 0;
}

QString ModsimProcess::errors()
{
    return QString::fromLocal8Bit(FProcess.readAllStandardError());
}
