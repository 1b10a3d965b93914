#pragma once
// The Wi-Fi module's AT commands as they go on the wire, and how an upgrade answer reads.

#include <QString>

inline const QString CWifiEol = QStringLiteral("\r\n");

QString WifiScanCommand();             // "AT+WSCAN"
QString WifiModeCommand(bool AbApSta); // "AT+WMODE=STA" or "=APSTA"
// "AT+WSTA=ssid,key"; an empty key names an open network: "none". Sent as typed.
QString WifiStaCommand(const QString &AsSsid, const QString &AsKey);
QString RestartCommand(); // "AT+Z"
// "AT+HTTPUPG=ip:port,file": the module fetches the file from our download server.
QString HttpUpgradeCommand(const QString &AsHostIp, quint16 AiPort, const QString &AsFileName);

enum class TUpgradeAnswer
{
    None,    // progress or anything else: only proves the module is alive
    Success, // "+ok" / "+OK"
    Failure  // "+ERR" / "failed"
};
// An error always wins: a text that also holds "+OK" is no success. AsOwnCommand, when the
// module echoes it, is disregarded, so a file name such as "fix_failed.bin" is not an answer.
TUpgradeAnswer ClassifyUpgradeAnswer(const QString &AsText, const QString &AsOwnCommand = {});
