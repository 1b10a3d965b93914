/*
 * Compares what a search round or a capture reports with what is held per MAC, and turns the
 * differences into events. ApplyRound passes the answers to Sighted and the silent modules to
 * Missed; ApplyCapture handles drift alone. The methods append events before they overwrite the
 * stored fields, since the old values are half of each comparison. Whatever they touch goes into
 * FDirty, which gathers until TakeDirty hands it over for saving.
 */
#include "watch/uFleetState.h"

namespace {

// Events for what left and joined a list (conflict words, drifted commands).
void ListChanges(const QString &AsMac, const QStringList &AOld, const QStringList &ANew,
                 TWatchEventKind ABegan, TWatchEventKind AEnded, qint64 AiNow,
                 std::vector<TWatchEvent> &AEvents)
{
    // Ends come before beginnings: from {ip, mac} to {mac, nat} gives "ip" ended, then "nat"
    // began, and "mac" gives nothing.
    for (const QString &w : AOld)
        if (!ANew.contains(w))
            AEvents.push_back({AiNow, AsMac, AEnded, w});
    for (const QString &w : ANew)
        if (!AOld.contains(w))
            AEvents.push_back({AiNow, AsMac, ABegan, w});
}

QString Change(const QString &AsOld, const QString &AsNew)
{
    return AsOld + QStringLiteral(" -> ") + AsNew;
}

} // namespace

void TFleetState::Load(const std::vector<TWatchedModule> &AModules)
{
    FModules.clear();
    // The MAC is the key just as it comes, so it must already be upper case: ApplyRound,
    // ApplyCapture and Find look up upper case only.
    for (const TWatchedModule &m : AModules)
        FModules[m.sMac] = m;
    FDirty.clear();
}

std::vector<TWatchEvent> TFleetState::ApplyRound(const std::vector<TSighting> &ASightings,
                                                 qint64 AiNow)
{
    std::vector<TWatchEvent> events;
    QSet<QString> heard;
    // A module is put into heard before the second loop runs, so one that has just appeared is not
    // counted as missed in the same round.
    for (const TSighting &s : ASightings) {
        const QString mac = s.sMac.toUpper();
        if (mac.isEmpty() || heard.contains(mac))
            continue;
        heard.insert(mac);
        TSighting one = s;
        one.sMac = mac;
        Sighted(one, AiNow, events);
    }
    // Modules already gone are passed over: they raise no second Gone event and are not saved
    // again each round.
    for (auto &entry : FModules)
        if (!heard.contains(entry.first) && !entry.second.bGone)
            Missed(entry.second, AiNow, events);
    return events;
}

void TFleetState::Sighted(const TSighting &ASighting, qint64 AiNow,
                          std::vector<TWatchEvent> &AEvents)
{
    const QString &mac = ASighting.sMac;
    auto it = FModules.find(mac);
    // Marked even when no event follows, because the last-seen time moves with every answer.
    FDirty.insert(mac);
    if (it == FModules.end()) {
        TWatchedModule m;
        m.sMac = mac;
        m.sIp = ASighting.sIp;
        m.sName = ASighting.sName;
        m.sVersion = ASighting.sVersion;
        m.iFirstSeen = m.iLastSeen = AiNow;
        m.Conflicts = ASighting.Conflicts;
        // arg() with three strings fills all places in one pass, so a "%3" inside a module's name
        // stays as it is.
        AEvents.push_back({AiNow, mac, TWatchEventKind::Appeared,
                           QStringLiteral("at %1 (%2, %3)").arg(m.sIp, m.sName, m.sVersion)});
        for (const QString &w : m.Conflicts)
            AEvents.push_back({AiNow, mac, TWatchEventKind::ConflictBegan, w});
        FModules.emplace(mac, m);
        return;
    }
    TWatchedModule &m = it->second;
    if (m.bGone)
        AEvents.push_back(
            {AiNow, mac, TWatchEventKind::Back, QStringLiteral("at ") + ASighting.sIp});
    if (m.sIp != ASighting.sIp)
        AEvents.push_back(
            {AiNow, mac, TWatchEventKind::AddressChanged, Change(m.sIp, ASighting.sIp)});
    if (m.sVersion != ASighting.sVersion)
        AEvents.push_back(
            {AiNow, mac, TWatchEventKind::VersionChanged, Change(m.sVersion, ASighting.sVersion)});
    ListChanges(mac, m.Conflicts, ASighting.Conflicts, TWatchEventKind::ConflictBegan,
                TWatchEventKind::ConflictEnded, AiNow, AEvents);
    // The new values go in only now, after the comparisons. A changed name is stored without an
    // event.
    m.sIp = ASighting.sIp;
    m.sName = ASighting.sName;
    m.sVersion = ASighting.sVersion;
    m.Conflicts = ASighting.Conflicts;
    m.iLastSeen = AiNow;
    m.iMissed = 0;
    m.bGone = false;
}

void TFleetState::Missed(TWatchedModule &AModule, qint64 AiNow, std::vector<TWatchEvent> &AEvents)
{
    // The first miss raises no event but changes the count, so it is marked too. With a limit of
    // 2, iMissed goes to 1 and returns here, then to 2 and the module is gone.
    FDirty.insert(AModule.sMac);
    if (++AModule.iMissed < CGoneAfterMisses)
        return;
    AModule.bGone = true;
    AEvents.push_back({AiNow, AModule.sMac, TWatchEventKind::Gone,
                       QStringLiteral("last seen at %1").arg(AModule.sIp)});
    // A module that does not answer shares nothing with anyone any more.
    ListChanges(AModule.sMac, AModule.Conflicts, {}, TWatchEventKind::ConflictBegan,
                TWatchEventKind::ConflictEnded, AiNow, AEvents);
    // Emptied so that a module coming back with the same conflict reports it as begun again.
    AModule.Conflicts.clear();
}

std::vector<TWatchEvent> TFleetState::ApplyCapture(const QString &AsMac, const QStringList &ADrift,
                                                   qint64 AiNow)
{
    std::vector<TWatchEvent> events;
    auto it = FModules.find(AsMac.toUpper());
    // A capture does not create a module: an unknown MAC gives no events and marks nothing.
    if (it == FModules.end())
        return events;
    TWatchedModule &m = it->second;
    ListChanges(m.sMac, m.Drift, ADrift, TWatchEventKind::DriftBegan, TWatchEventKind::DriftEnded,
                AiNow, events);
    m.Drift = ADrift;
    m.iLastCapture = AiNow;
    FDirty.insert(m.sMac);
    return events;
}

const TWatchedModule *TFleetState::Find(const QString &AsMac) const
{
    // The pointer leads into the map: it stays good while rounds add modules, but Load clears the
    // map and ends it.
    auto it = FModules.find(AsMac.toUpper());
    return it == FModules.end() ? nullptr : &it->second;
}

QSet<QString> TFleetState::TakeDirty()
{
    QSet<QString> dirty;
    // The swap leaves FDirty empty, so the caller now holds the only list of what is still to be
    // saved.
    dirty.swap(FDirty);
    return dirty;
}
