#pragma once
// The fleet as the watcher sees it: every module ever seen, by MAC, and the one place where a
// search round or a capture turns into events. Knows nothing of sockets or files; time comes in
// as an argument.

#include "watch/uWatchTypes.h"

#include <QSet>
#include <map>
#include <vector>

class TFleetState
{
public:
    // A module is gone only after this many missed rounds in a row: one lost datagram is no
    // outage.
    static constexpr int CGoneAfterMisses = 2;

    // The inventory as saved before; nothing is dirty afterwards.
    void Load(const std::vector<TWatchedModule> &AModules);

    // One search round's answers. Two answers with one MAC (a cloned configuration) count as
    // one module, the first; the registry's "mac" conflict tells of the other.
    std::vector<TWatchEvent> ApplyRound(const std::vector<TSighting> &ASightings, qint64 AiNow);
    // A capture of the module read every command: AsDrift are the commands off their desired
    // value (empty without a desired file).
    std::vector<TWatchEvent> ApplyCapture(const QString &AsMac, const QStringList &ADrift,
                                          qint64 AiNow);

    const std::map<QString, TWatchedModule> &Modules() const { return FModules; }
    const TWatchedModule *Find(const QString &AsMac) const;
    // The MACs changed since the last call, to be saved.
    QSet<QString> TakeDirty();

private:
    void Sighted(const TSighting &ASighting, qint64 AiNow, std::vector<TWatchEvent> &AEvents);
    void Missed(TWatchedModule &AModule, qint64 AiNow, std::vector<TWatchEvent> &AEvents);

    std::map<QString, TWatchedModule> FModules;
    QSet<QString> FDirty;
};
