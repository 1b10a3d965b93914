/*
 * Builds the module's AT commands as text ended by CR LF, and sorts a text from the module into
 * failure, success or neither by the words it contains.
 */
#include "plugins/wifi/uWifiCommands.h"

QString WifiScanCommand()
{
    return QStringLiteral("AT+WSCAN") + CWifiEol;
}

QString WifiModeCommand(bool AbApSta)
{
    return (AbApSta ? QStringLiteral("AT+WMODE=APSTA") : QStringLiteral("AT+WMODE=STA")) + CWifiEol;
}

QString WifiStaCommand(const QString &AsSsid, const QString &AsKey)
{
    const QString key = AsKey.isEmpty() ? QStringLiteral("none") : AsKey;
    // The two-argument arg fills both places in one pass, so a "%2" typed within the name stays as
    // typed.
    return QStringLiteral("AT+WSTA=%1,%2").arg(AsSsid, key) + CWifiEol;
}

QString RestartCommand()
{
    return QStringLiteral("AT+Z") + CWifiEol;
}

QString HttpUpgradeCommand(const QString &AsHostIp, quint16 AiPort, const QString &AsFileName)
{
    return QStringLiteral("AT+HTTPUPG=%1:%2,%3").arg(AsHostIp).arg(AiPort).arg(AsFileName) +
           CWifiEol;
}

TUpgradeAnswer ClassifyUpgradeAnswer(const QString &AsText, const QString &AsOwnCommand)
{
    QString text = AsText;
    const QString own = AsOwnCommand.trimmed();
    // The command is trimmed first, so an echo matches whatever line end follows it.
    if (!own.isEmpty())
        text.remove(own);
    if (text.contains(QStringLiteral("+ERR")) || text.contains(QStringLiteral("failed")))
        return TUpgradeAnswer::Failure;
    if (text.contains(QStringLiteral("+ok")) || text.contains(QStringLiteral("+OK")))
        return TUpgradeAnswer::Success;
    return TUpgradeAnswer::None;
}
