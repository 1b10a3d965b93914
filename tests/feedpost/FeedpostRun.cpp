/*
 * Starts the Feedpost executable, after giving the caller's hook its chance to adjust the process.
 */
#include "FeedpostRun.h"

QString FeedpostRun::program()
{
    return BinPath(QStringLiteral("Feedpost"));
}

FeedpostRun::FeedpostRun(const QStringList &arguments,
                         const std::function<void(QProcess &)> &prepare)
{
    if (prepare)
        prepare(FProcess.Process());
    FProcess.Launch(program(), arguments);
}
