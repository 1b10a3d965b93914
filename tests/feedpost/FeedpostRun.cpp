#include "FeedpostRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

QString FeedpostRun::program()
{
    return QDir(qEnvironmentVariable("VANTA_BIN_DIR")).filePath("Feedpost");
}

FeedpostRun::FeedpostRun(const QStringList &arguments,
                         const std::function<void(QProcess &)> &prepare)
{
    FProcess.setProgram(program());
    FProcess.setArguments(arguments);
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    if (prepare)
        prepare(FProcess);
    FProcess.start();
    FProcess.waitForStarted(10000);
}

FeedpostRun::~FeedpostRun()
{
    kill();
}

void FeedpostRun::kill()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill(); // SIGKILL to this child's pid only
    FProcess.waitForFinished(10000);
}

QByteArray FeedpostRun::output()
{
    if (FProcess.processChannelMode() == QProcess::SeparateChannels)
        FOutput += FProcess.readAllStandardOutput();
    return FOutput;
}

int FeedpostRun::count(const QByteArray &text)
{
    return int(output().count(text));
}

bool FeedpostRun::waitForOutput(const QByteArray &text, int times, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (count(text) < times) {
        if (deadline.hasExpired() || FProcess.state() == QProcess::NotRunning)
            return count(text) >= times;
        FProcess.waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
    }
    return true;
}

bool FeedpostRun::waitForExit(int timeoutMs)
{
    const bool ended = FProcess.waitForFinished(timeoutMs);
    output();
    return ended;
}
