/*
 * Compares modules by MAC key or address, flags records that share a key, and words the reason for
 * a flagged one.
 */
#include "jobs/uJobModules.h"

#include "model/uDevice.h"

#include <QHash>

bool SameJobModule(const TJobModule &AA, const TJobModule &AB)
{
    // One side lacking a MAC is enough to let the addresses decide.
    if (!AA.sMac.isEmpty() && !AB.sMac.isEmpty())
        return TDevices::MacKey(AA.sMac) == TDevices::MacKey(AB.sMac);
    return AA.sIp == AB.sIp;
}

void MarkRepeatedMacs(std::vector<TJobRecord> &ARecords)
{
    // Two passes: the first of two twins shows as repeated only once the whole list is counted.
    QHash<QString, int> count;
    for (const TJobRecord &r : ARecords)
        if (!r.Module.sMac.isEmpty())
            ++count[TDevices::MacKey(r.Module.sMac)];
    for (TJobRecord &r : ARecords)
        if (!r.Module.sMac.isEmpty() && count.value(TDevices::MacKey(r.Module.sMac)) > 1)
            r.Module.bMacRepeated = true;
}

QString AmbiguousModuleReason(const TJobModule &AModule)
{
    if (!AModule.bMacRepeated)
        return QString();
    return QStringLiteral("MAC %1 is reported by another module too: it cannot be told apart")
        .arg(AModule.sMac);
}
