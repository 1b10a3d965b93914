#include "jobs/uSameValueGuard.h"

#include "jobs/uJobValues.h"

QString SameForSeveral(const std::vector<TJobSetting> &ASettings, size_t AiModules)
{
    if (AiModules < 2)
        return QString();
    for (const TJobSetting &s : ASettings) {
        const QString cmd = s.sCmd.toUpper();
        QString what;
        if (cmd == QLatin1String("MID"))
            what = QStringLiteral("name");
        else if (cmd == QLatin1String("WANN") &&
                 SplitModuleValues(s.sValues).value(0).compare(QLatin1String("STATIC"),
                                                               Qt::CaseInsensitive) == 0)
            what = QStringLiteral("static address");
        if (what.isEmpty())
            continue;
        return QStringLiteral("AT+%1=%2 would give %3 modules the same %4 (--allow-same sends "
                              "it anyway)")
            .arg(s.sCmd, s.sValues)
            .arg(AiModules)
            .arg(what);
    }
    return QString();
}
