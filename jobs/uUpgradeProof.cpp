/*
 * Collects what the search rounds report about one module and judges whether its new firmware
 * runs. Seen and Missed are the two inputs and set the flags. Confirmed, Verdict and WhyNot derive
 * their answer from those flags on each call, so they can be asked after any round.
 */
#include "jobs/uUpgradeProof.h"

#include <utility>

TUpgradeProof::TUpgradeProof(QString AsBefore, QString AsExpect)
    : FsBefore(std::move(AsBefore)), FsExpect(std::move(AsExpect))
{
}

void TUpgradeProof::Seen(const QString &AsVersion)
{
    FbFound = true;
    FsAfter = AsVersion;
    if (FbGone)
        FbBack = true;
}

void TUpgradeProof::Missed()
{
    if (!Confirmed())
        FbGone = true;
}

bool TUpgradeProof::Confirmed() const
{
    if (!FbFound)
        return false;
    if (FsExpect.isEmpty())
        return FsAfter != FsBefore;
    // With 2.1 both before and expected, an answer of 2.1 proves nothing until a Missed and a
    // further Seen have set FbBack.
    return FsAfter == FsExpect && (FsExpect != FsBefore || FbBack);
}

QString TUpgradeProof::Verdict() const
{
    if (!Confirmed())
        return QString();
    if (FsAfter == FsBefore)
        return QStringLiteral("re-flashed %1 (restarted)").arg(FsAfter);
    return QStringLiteral("upgraded %1 \u2192 %2").arg(FsBefore, FsAfter);
}

QString TUpgradeProof::WhyNot(int AiWaitS) const
{
    if (!FbFound)
        return QStringLiteral("not confirmed: not found again within %1 s").arg(AiWaitS);
    if (!FsExpect.isEmpty() && FsAfter != FsExpect)
        return QStringLiteral("not confirmed: reports %1, not %2").arg(FsAfter, FsExpect);
    if (!FsExpect.isEmpty())
        return QStringLiteral("not confirmed: still reports %1 and was not seen restarting")
            .arg(FsAfter);
    return QStringLiteral("not confirmed: still reports %1").arg(FsBefore);
}
