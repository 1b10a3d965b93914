#include "CliProcess.h"

#include <QDir>
#include <QProcess>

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
    return QDir(qEnvironmentVariable("VANTA_BIN_DIR")).filePath(QStringLiteral("vanta-cli"));
}

QString dataDb()
{
    return QDir(qEnvironmentVariable("VANTA_BIN_DIR")).filePath(QStringLiteral("data.db"));
}

CliRun runCli(const QStringList &arguments)
{
    CliRun run;
    QProcess p;
    p.start(cliProgram(), arguments);
    if (!p.waitForFinished(kRunMs)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("vanta-cli did not end within %1 ms").arg(kRunMs);
        return run;
    }
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() == QProcess::NormalExit)
        run.exitCode = p.exitCode();
    return run;
}
