/*
 * Builds the set of commands a module knows, from an SQLite file or from a fixed list. load opens
 * the file and has readCommands fold the joined rows into one SimCommand per word; a failure on
 * the way, or an empty result, ends in builtIn. Both sources finish with buildIndex, which find
 * relies on.
 */
#include "SimDatabase.h"

#include <QFileInfo>
#include <QHash>
#include <memory>
#include <sqlite3.h>

namespace {

// SQLite returns a null pointer for NULL, which the LEFT JOIN yields for a command without
// parameters. The text is copied because SQLite's buffer lasts only until the next step.
QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return text ? QString::fromUtf8(text) : QString();
}

// One row per command, then one per parameter of it in parameter order; commands without a
// parameter row come with an empty parameter name.
constexpr const char *kCommandQuery = "SELECT c.cmd_name, p.param_name, p.param_def FROM cmd c "
                                      "LEFT JOIN param p ON p.param_own_cmd = c.cmd_name "
                                      "ORDER BY c.cmd_order, c.cmd_name, p.param_order, p.param_id";

// On failure out may already hold some rows, so the caller has to discard it, as load does.
bool readCommands(sqlite3 *db, QList<SimCommand> *out, QString *error)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, kCommandQuery, -1, &raw, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, sqlite3_finalize);
    QHash<QString, int> indexOfWord; // upper-case word -> position in out
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const QString word = columnText(stmt.get(), 0).trimmed();
        if (word.isEmpty())
            continue;
        const QString key = word.toUpper();
        // Words that differ only in case share one entry under the first spelling: rows for "Uart"
        // and then "UART" add their parameters to "Uart". Positions are stored, not pointers,
        // because append may move the elements.
        auto it = indexOfWord.find(key);
        if (it == indexOfWord.end()) {
            it = indexOfWord.insert(key, out->size());
            out->append(SimCommand{word, {}, {}});
        }
        const QString param = columnText(stmt.get(), 1);
        // The command itself is already in out, so it stays known with no parameters. Skipping
        // name and default together keeps the two lists the same length.
        if (param.isEmpty())
            continue;
        SimCommand &cmd = (*out)[it.value()];
        cmd.paramNames << param;
        cmd.defaults << columnText(stmt.get(), 2);
    }
    // The loop also ends when a step fails, and only SQLITE_DONE means that all rows were read.
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

} // namespace

// The pointer leads into commands, so it must not be kept once that list changes or the set is
// gone. An unknown word gives null.
const SimCommand *SimCommandSet::find(const QString &word) const
{
    const auto it = FIndex.constFind(word.toUpper());
    return it == FIndex.constEnd() ? nullptr : &commands.at(it.value());
}

// Has to run again after a change to commands, or find works with old positions.
void SimCommandSet::buildIndex()
{
    FIndex.clear();
    for (int i = 0; i < commands.size(); ++i)
        FIndex.insert(commands.at(i).word.toUpper(), i);
}

namespace SimDatabase {

SimCommandSet load(const QString &path, QString *note)
{
    if (!QFileInfo(path).isFile()) {
        *note = QStringLiteral("no command database at %1, using the built-in commands").arg(path);
        return builtIn();
    }
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands out a handle even when opening fails, and it must be closed too, so it
    // is owned before rc is looked at.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    if (rc != SQLITE_OK) {
        *note = QStringLiteral("cannot open %1 (%2), using the built-in commands")
                    .arg(path, QString::fromUtf8(sqlite3_errstr(rc)));
        return builtIn();
    }
    SimCommandSet set;
    QString error;
    if (!readCommands(db.get(), &set.commands, &error)) {
        *note = QStringLiteral("cannot read commands from %1 (%2), using the built-in commands")
                    .arg(path, error);
        return builtIn();
    }
    if (set.commands.isEmpty()) {
        *note = QStringLiteral("%1 holds no command, using the built-in commands").arg(path);
        return builtIn();
    }
    set.source = path;
    set.buildIndex();
    // An empty note tells the caller that the database was used.
    note->clear();
    return set;
}

SimCommandSet builtIn()
{
    const auto cmd = [](const char *word, QStringList names, QStringList defaults) {
        return SimCommand{QString::fromLatin1(word), std::move(names), std::move(defaults)};
    };
    SimCommandSet set;
    set.source = QStringLiteral("built-in");
    set.commands = {
        cmd("E", {"echo"}, {"off"}),
        cmd("VER", {"version"}, {""}),
        cmd("MAC", {"mac"}, {""}),
        cmd("MID", {"name"}, {""}),
        cmd("WANN", {"wan_mode", "wan_ip", "wan_mask", "wan_gateway"},
            {"STATIC", "", "255.0.0.0", "127.0.0.1"}),
        cmd("UART", {"baud", "data_bits", "stop_bits", "parity", "flow"},
            {"115200", "8", "1", "NONE", "NFC"}),
        cmd("SOCK", {"sock_protocol", "sock_server", "sock_port"}, {"TCPS", "0.0.0.0", "8899"}),
        cmd("WMODE", {"wifi_mode"}, {"STA"}),
        cmd("TMODE", {"work_mode"}, {"THROUGH"}),
    };
    set.buildIndex();
    return set;
}

} // namespace SimDatabase
