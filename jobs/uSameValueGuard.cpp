/*
 * Finds settings that would give several modules one name or one static address, and words the
 * refusal. Both checks reduce a setting to a kind and a key through the same helper. A single list
 * meant for several modules is refused at its first such setting; separate lists are counted over
 * all modules first and judged afterwards.
 */
#include "jobs/uSameValueGuard.h"

#include "jobs/uJobValues.h"

#include <QHash>

namespace {

// What of a module's identity the setting fixes ("name", "static address") and the value that
// must stay its own; empty for any other setting.
QString IdentityOf(const TJobSetting &ASetting, QString &AsKey)
{
    const QString cmd = ASetting.sCmd.toUpper();
    if (cmd == QLatin1String("MID")) {
        AsKey = SplitModuleValues(ASetting.sValues).join(QLatin1Char(','));
        return QStringLiteral("name");
    }
    const QStringList fields = SplitModuleValues(ASetting.sValues);
    if (cmd == QLatin1String("WANN") &&
        fields.value(0).compare(QLatin1String("STATIC"), Qt::CaseInsensitive) == 0) {
        AsKey = fields.value(1).trimmed();
        return QStringLiteral("static address");
    }
    return QString();
}

QString Refusal(const TJobSetting &ASetting, size_t AiModules, const QString &AsWhat,
                const QString &AsHow)
{
    const QString why = QStringLiteral("AT+%1=%2 would give %3 modules the same %4")
                            .arg(ASetting.sCmd, ASetting.sValues)
                            .arg(AiModules)
                            .arg(AsWhat);
    return AsHow.isEmpty() ? why : why + QStringLiteral(" (%1)").arg(AsHow);
}

} // namespace

QString SameForSeveral(const std::vector<TJobSetting> &ASettings, size_t AiModules,
                       const QString &AsHow)
{
    if (AiModules < 2)
        return QString();
    for (const TJobSetting &s : ASettings) {
        QString key;
        const QString what = IdentityOf(s, key);
        if (!what.isEmpty())
            return Refusal(s, AiModules, what, AsHow);
    }
    return QString();
}

QString SameAcrossModules(const std::vector<std::vector<TJobSetting>> &AModuleSettings,
                          const QString &AsHow)
{
    struct TSeen
    {
        TJobSetting Setting;
        size_t iCount = 0;
    };
    QHash<QString, TSeen> seen;
    // A QHash has no order of its own, so this list keeps the order of first sight and decides
    // which clash is named.
    QStringList order;
    for (const std::vector<TJobSetting> &settings : AModuleSettings) {
        for (const TJobSetting &s : settings) {
            QString key;
            const QString what = IdentityOf(s, key);
            if (what.isEmpty())
                continue;
            const QString id = what + QLatin1Char('\n') + key;
            if (!seen.contains(id)) {
                seen.insert(id, TSeen{s, 0});
                order << id;
            }
            ++seen[id].iCount;
        }
    }
    for (const QString &id : order)
        if (seen.value(id).iCount > 1)
            return Refusal(seen.value(id).Setting, seen.value(id).iCount,
                           id.section(QLatin1Char('\n'), 0, 0), AsHow);
    return QString();
}
