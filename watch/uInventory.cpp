/*
 * Stores modules and events in two SQLite tables and reads them back. Open must come first, as it
 * sets up the connection and the tables the other methods use. Save writes the given modules over
 * their old rows and adds events at the end, in one transaction; LoadModules and Events turn rows
 * back into the same types. Numbers are bound as strings, lists of words are kept as one
 * comma-separated text, and a failure leaves as an exception.
 */
#include "watch/uInventory.h"

namespace {

// Run on every Open. Tables that exist are left untouched, so a column added here does not reach
// an older database. Save fills module by position, so its order of values must follow the order
// of these columns.
const char *const CSchema = R"(
CREATE TABLE IF NOT EXISTS module(
  mac TEXT PRIMARY KEY,
  ip TEXT NOT NULL,
  name TEXT NOT NULL,
  version TEXT NOT NULL,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  missed INTEGER NOT NULL,
  gone INTEGER NOT NULL,
  conflicts TEXT NOT NULL,
  last_capture INTEGER NOT NULL,
  drift TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS event(
  id INTEGER PRIMARY KEY,
  at INTEGER NOT NULL,
  mac TEXT NOT NULL,
  kind TEXT NOT NULL,
  detail TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS event_mac ON event(mac, at);
)";

// Lists of words (conflicts, command words) hold no comma.
QString Joined(const QStringList &AList)
{
    return AList.join(QLatin1Char(','));
}

QStringList Split(const QString &AsText)
{
    // An empty list is stored as "", and without SkipEmptyParts it would come back as a list with
    // one empty word. "ip,nat" gives {ip, nat}.
    return AsText.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

void TInventory::Open(const QString &AsFileName)
{
    FDb.Open(AsFileName);
    // WAL with NORMAL sync survives a killed process; only a power cut may lose the last round.
    FDb.ExecBatch(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
    FDb.ExecBatch(QString::fromLatin1(CSchema));
}

std::vector<TWatchedModule> TInventory::LoadModules() const
{
    std::vector<TWatchedModule> modules;
    TSqliteStatement q(
        FDb, QStringLiteral("SELECT mac, ip, name, version, first_seen, last_seen, missed, "
                            "gone, conflicts, last_capture, drift FROM module ORDER BY mac"));
    while (q.Step()) {
        TWatchedModule m;
        m.sMac = q.ColumnText(0);
        m.sIp = q.ColumnText(1);
        m.sName = q.ColumnText(2);
        m.sVersion = q.ColumnText(3);
        m.iFirstSeen = q.ColumnInt(4);
        m.iLastSeen = q.ColumnInt(5);
        // The count of misses is kept as well, so a restart between two missed rounds does not
        // start it again.
        m.iMissed = static_cast<int>(q.ColumnInt(6));
        m.bGone = q.ColumnInt(7) != 0;
        m.Conflicts = Split(q.ColumnText(8));
        m.iLastCapture = q.ColumnInt(9);
        m.Drift = Split(q.ColumnText(10));
        modules.push_back(m);
    }
    return modules;
}

void TInventory::Save(const std::vector<TWatchedModule> &AModules,
                      const std::vector<TWatchEvent> &AEvents)
{
    // Nothing to write, so no write lock is taken.
    if (AModules.empty() && AEvents.empty())
        return;
    // IMMEDIATE takes the write lock now, so a database held by another writer fails here and not
    // halfway through the rows.
    FDb.ExecBatch(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const TWatchedModule &m : AModules) {
            // REPLACE puts a whole new row in place of the one with the same MAC, so all eleven
            // values must be given, changed or not.
            TSqliteStatement q(FDb,
                               QStringLiteral("INSERT OR REPLACE INTO module VALUES "
                                              "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
            const QStringList values{m.sMac,
                                     m.sIp,
                                     m.sName,
                                     m.sVersion,
                                     QString::number(m.iFirstSeen),
                                     QString::number(m.iLastSeen),
                                     QString::number(m.iMissed),
                                     QString::number(m.bGone ? 1 : 0),
                                     Joined(m.Conflicts),
                                     QString::number(m.iLastCapture),
                                     Joined(m.Drift)};
            // SQLite counts parameters from 1, so values[0] goes to ?1. Numbers sent as text
            // become integers through the type of their column.
            for (int i = 0; i < values.size(); ++i)
                q.Bind(i + 1, values[i]);
            q.Step();
        }
        for (const TWatchEvent &e : AEvents) {
            // The id is not given: SQLite picks one above the highest there, and Events relies on
            // that order.
            TSqliteStatement q(
                FDb,
                QStringLiteral("INSERT INTO event(at, mac, kind, detail) VALUES (?1, ?2, ?3, ?4)"));
            q.Bind(1, QString::number(e.iAt));
            q.Bind(2, e.sMac);
            q.Bind(3, WatchEventWord(e.Kind));
            q.Bind(4, e.sDetail);
            q.Step();
        }
        FDb.ExecBatch(QStringLiteral("COMMIT"));
    } catch (...) {
        // An error in the rollback is swallowed so that the caller gets the first one, which the
        // bare throw below passes on.
        try {
            FDb.ExecBatch(QStringLiteral("ROLLBACK"));
        } catch (const EDatabaseError &) {
            // SQLite may have rolled back by itself (a full disk does that).
        }
        throw;
    }
}

std::vector<TWatchEvent> TInventory::Events(int AiLimit) const
{
    std::vector<TWatchEvent> events;
    // The inner query picks the newest rows, the outer one puts them back in order: of ids 1 to 5
    // with a limit of 2 it takes 5 and 4 and returns 4, 5. The limit is bound as text, hence the
    // CAST; 0 gives no events, and SQLite reads a negative limit as no limit.
    TSqliteStatement q(
        FDb, QStringLiteral("SELECT at, mac, kind, detail FROM "
                            "(SELECT * FROM event ORDER BY id DESC LIMIT CAST(?1 AS INTEGER)) "
                            "ORDER BY id"));
    q.Bind(1, QString::number(AiLimit));
    while (q.Step()) {
        TWatchEvent e;
        e.iAt = q.ColumnInt(0);
        e.sMac = q.ColumnText(1);
        WatchEventKindOf(q.ColumnText(2), e.Kind);
        e.sDetail = q.ColumnText(3);
        events.push_back(e);
    }
    return events;
}
