#include "CliProcess.h"

#include "tests/support/ChildProcess.h"

namespace {
// Long enough for a run with several time-outs; a hanging tool fails the test instead.
constexpr int kRunMs = 60000;
} // namespace

QStringList CliRun::lines() const
{
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString cliProgram()
{
    return BinPath(QStringLiteral("vanta-cli"));
}

QString dataDb()
{
    return BinPath(QStringLiteral("data.db"));
}

CliRun runCli(const QStringList &arguments)
{
    CliRun run;
    TChildProcess p;
    run.exitCode = p.Run(cliProgram(), arguments, kRunMs);
    run.out = QString::fromUtf8(p.Stdout());
    run.err = QString::fromUtf8(p.Stderr());
    if (run.exitCode == -1)
        run.err += QStringLiteral("\nvanta-cli crashed or did not end within %1 ms").arg(kRunMs);
    return run;
}
