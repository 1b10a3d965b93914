#pragma once
// The commands a simulated module knows, with their parameters' default values, read from the
// tool's command database (tables cmd and param) or taken from a small built-in set.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct SimCommand
{
    QString word;           // command word as the database writes it, e.g. "UART"
    QStringList paramNames; // in parameter order
    QStringList defaults;   // one per parameter
};

struct SimCommandSet
{
    QList<SimCommand> commands;
    QString source; // where the set came from, for the start-up line on stderr

    // Command words are matched without regard to letter case, as modules do.
    const SimCommand *find(const QString &word) const;
    void buildIndex();

private:
    QHash<QString, int> FIndex; // upper-case word -> position in commands
};

namespace SimDatabase {

// Reads the commands of the database file at path, read-only (a missing file is never created).
// Falls back to builtIn() when the file is missing, unreadable or holds no command; note then
// says why.
SimCommandSet load(const QString &path, QString *note);

SimCommandSet builtIn();

} // namespace SimDatabase
