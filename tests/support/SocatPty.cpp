/*
 * Runs socat as a child and learns the two terminal paths by parsing its log, which start collects
 * in FErrors until the transfer loop is announced. The end names stay empty until start succeeds,
 * and the destructor kills socat.
 */
#include "SocatPty.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
constexpr int CStartMs = 10000;
}

SocatPty::~SocatPty()
{
    kill();
}

bool SocatPty::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

bool SocatPty::start()
{
    // socat logs its notices to standard error, and waitForReadyRead reacts only to the current
    // read channel.
    FProcess.setReadChannel(QProcess::StandardError);
    FProcess.start(QStringLiteral("socat"),
                   {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                    QStringLiteral("pty,raw,echo=0")});
    if (!FProcess.waitForStarted(CStartMs)) {
        FErrors = FProcess.errorString();
        return false;
    }
    // socat names both ends ("PTY is /dev/pts/N") and then says it starts its transfer loop.
    static const QRegularExpression ptyLine(QStringLiteral(R"(PTY is (\S+))"));
    const QDeadlineTimer deadline(CStartMs);
    while (!deadline.hasExpired() && !FErrors.contains(QLatin1String("starting data transfer"))) {
        if (!FProcess.waitForReadyRead(int(deadline.remainingTime())))
            break;
        FErrors += QString::fromLocal8Bit(FProcess.readAllStandardError());
    }
    QStringList ends;
    for (auto it = ptyLine.globalMatch(FErrors); it.hasNext();)
        ends << it.next().captured(1);
    // Without exactly two paths the end names stay unset, and FErrors holds what socat printed.
    if (ends.size() != 2)
        return false;
    FEndA = ends[0];
    FEndB = ends[1];
    return true;
}

void SocatPty::kill()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.kill();
    FProcess.waitForFinished(CStartMs);
}
