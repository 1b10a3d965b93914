#pragma once
// The inventory database in the watcher's state folder: every module ever seen and every event,
// in SQLite. Each save is one transaction, and the journal is written ahead, so a watcher killed
// at any moment finds the last complete round on its next start.

#include "store/uSqlite.h"
#include "watch/uWatchTypes.h"

#include <vector>

class TInventory
{
public:
    // Opens (or creates) the database; raises EDatabaseError when it cannot.
    void Open(const QString &AsFileName);
    const QString &FileName() const { return FDb.FileName(); }

    std::vector<TWatchedModule> LoadModules() const;
    // The modules (inserted or replaced) and the events, all or nothing; raises EDatabaseError
    // (a full disk, a folder gone read-only) and then the database holds what it held before.
    void Save(const std::vector<TWatchedModule> &AModules, const std::vector<TWatchEvent> &AEvents);
    // The latest AiLimit events, oldest first.
    std::vector<TWatchEvent> Events(int AiLimit) const;

private:
    TSqliteDb FDb;
};
