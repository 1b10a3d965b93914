#pragma once
// The operating-system specific helpers. Everything that talks to the system directly (network
// interfaces, /proc, ELF files) stays in this one unit.

#include <QString>
#include <QStringList>

// IPv4 addresses of the interfaces that are up, loopback included, in the order the system gives
// them. Clears and fills AList; returns the count, 0 (list untouched) when they can't be read.
int GetLocalIpList(QStringList &AList);

// The files (not folders) matching AsPathMask, a folder followed by a wildcard mask such as
// "/tmp/x/*.txt" or "./*.txt" (a backslash separates too). Each is listed as the folder part
// written in the mask plus its name: full paths for an absolute mask, relative ones for a relative
// mask. The list is emptied when the folder does not exist.
void ListFiles(QStringList &AList, const QString &AsPathMask);

// "major.minor.release" of the version the build embedded in an executable or library;
// empty when the file carries none.
QString GetFileVersionStr(const QString &AsFileName);

// The id of a process holding local UDP port AiPort in a way that makes our bind on one of
// AAddresses fail: bound to the wildcard address or to one of those addresses, over IPv4 or
// IPv6 (a dual-stack socket on [::], an IPv4-mapped address). 0 when none.
qint64 GetUdpPortOwnerPid(quint16 AiPort, const QStringList &AAddresses);
// Whether such a socket exists, also when its process cannot be told (the process of another
// user, or one /proc keeps closed, such as a program with file capabilities).
bool IsUdpPortHeld(quint16 AiPort, const QStringList &AAddresses);

// The executable path of a process; empty when it can't be read.
QString GetProcessPath(qint64 APid);
