#pragma once
// How a simulated Wi-Fi module scans, restarts and upgrades; set per module like the other
// behaviour options ("scan-pieces=3", "upg=err", "restart-ms=500", "upg-rate=0").

#include <QHash>
#include <QString>

struct SimWifiOptions
{
    enum class Upgrade
    {
        Ok,     // downloads, checks, answers "+OK"
        Err,    // downloads, then answers "+ERR=-6"
        Failed, // downloads, then answers "upgrade failed"
        Stall   // downloads and never answers
    };
    int scanPieces = 3;       // the scan answer leaves in this many datagrams
    int restartMs = 1500;     // silent this long after AT+Z
    int upgRate = 256 * 1024; // bytes per second read from the download server; 0: no limit
    Upgrade upgrade = Upgrade::Ok;
    // Non-empty: after a good upgrade the module restarts and reports this version (the one the
    // image carries); empty: it keeps running the version it had.
    QString upgVersion;

    // True when the key is one of ours (then *handled is set); false with error for a bad value.
    bool apply(const QString &key, const QString &value, bool *handled, QString *error);
};
