#pragma once
// What the watcher knows of each module it ever saw, and the events it tells about them.

#include <QString>
#include <QStringList>

// One module as one search round heard it.
struct TSighting
{
    QString sMac;
    QString sIp;
    QString sName;
    QString sVersion;
    QStringList Conflicts; // the registry's conflict words ("ip", "mac", "nat", "paths")
};

struct TWatchedModule
{
    QString sMac; // identity: upper-case hex, no separators
    QString sIp;
    QString sName;
    QString sVersion;
    qint64 iFirstSeen = 0; // Unix seconds
    qint64 iLastSeen = 0;
    int iMissed = 0;    // search rounds in a row it did not answer
    bool bGone = false; // missed enough rounds to count as gone
    QStringList Conflicts;
    qint64 iLastCapture = 0; // Unix seconds of the last complete capture; 0: never
    QStringList Drift;       // commands whose value differs from the desired one
};

enum class TWatchEventKind
{
    Appeared,
    Gone,
    Back,
    AddressChanged,
    VersionChanged,
    ConflictBegan,
    ConflictEnded,
    DriftBegan,
    DriftEnded
};

struct TWatchEvent
{
    qint64 iAt = 0; // Unix seconds
    QString sMac;
    TWatchEventKind Kind = TWatchEventKind::Appeared;
    QString sDetail; // the new address, "old -> new", the conflict's word, the command
};

// "appeared", "gone", "back", "address-changed", ... as the log and the database write them.
QString WatchEventWord(TWatchEventKind AKind);
bool WatchEventKindOf(const QString &AsWord, TWatchEventKind &AKind);
// One line for the log: "appeared 02A5C0000001 at 127.0.0.2 (Vanta-Sim-0001, 1.0)".
QString WatchEventText(const TWatchEvent &AEvent);
