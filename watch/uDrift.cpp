#include "watch/uDrift.h"

#include "jobs/uJobValues.h"

QStringList DriftedCommands(const std::vector<TJobSetting> &ADesired,
                            const std::vector<TJobSetting> &ACaptured,
                            const QHash<QString, QList<bool>> &AChoiceFields)
{
    QHash<QString, QString> held;
    for (const TJobSetting &s : ACaptured)
        held.insert(s.sCmd.toUpper(), s.sValues);
    QStringList drift;
    for (const TJobSetting &want : ADesired) {
        const QString cmd = want.sCmd.toUpper();
        const auto it = held.constFind(cmd);
        if (it == held.cend() || !SameModuleValues(*it, want.sValues, AChoiceFields.value(cmd)))
            drift << cmd;
    }
    return drift;
}
