#pragma once
// Settings a module stores at once but puts into effect only when it restarts: its serial line,
// its Wi-Fi mode and networks, its addresses and its sockets. A job says so of every module it
// changed such a setting on, and can restart those modules and prove each came back.

#include <QString>

bool NeedsRestart(const QString &AsCmd);
// The line that restarts a module (the quick action "Restart").
QString RestartLine();
