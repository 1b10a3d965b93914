#include "ModsimProcess.h"

namespace {
constexpr int CStartMs = 10000;
}

QString ModsimProcess::program()
{
    return BinPath(QStringLiteral("modsim"));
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
    const bool started =
        wrapper.isEmpty()
            ? FProcess.Launch(program(), withDb(arguments))
            : FProcess.Launch(wrapper.first(),
                              wrapper.mid(1) + QStringList{program()} + withDb(arguments));
    if (!started || !FProcess.WaitForOutput("\n", 1, CStartMs))
        return false;
    const QByteArray out = FProcess.Stdout();
    FReady = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
    return FReady.startsWith(QLatin1String("modsim: "));
}

int ModsimProcess::run(const QStringList &arguments, QString *stderrText)
{
    const int code = FProcess.Run(program(), withDb(arguments), CStartMs);
    *stderrText = errors();
    return code;
}

bool ModsimProcess::stop()
{
    return FProcess.Finish(CStartMs);
}

QString ModsimProcess::errors()
{
    return QString::fromLocal8Bit(FProcess.Stderr());
}
