/*
 * Looks a command word up in a fixed list of those that need a restart, and gives the line that
 * restarts a module.
 */
#include "jobs/uRestartCommands.h"

#include <QSet>

bool NeedsRestart(const QString &AsCmd)
{
    // Entries stay in upper case because the lookup folds its argument: "wann" finds "WANN".
    static const QSet<QString> words{
        QStringLiteral("UART"),  QStringLiteral("UARTTE"),   QStringLiteral("UARTFL"),
        QStringLiteral("WMODE"), QStringLiteral("WSTA"),     QStringLiteral("WAP"),
        QStringLiteral("WAKEY"), QStringLiteral("WAPMXSTA"), QStringLiteral("WANN"),
        QStringLiteral("DNS"),   QStringLiteral("LANN"),     QStringLiteral("DHCPDEN"),
        QStringLiteral("NETP"),  QStringLiteral("LPORT"),    QStringLiteral("SOCKB"),
        QStringLiteral("TMODE")};
    return words.contains(AsCmd.toUpper());
}

QString RestartLine()
{
    return QStringLiteral("AT+Z\r\n");
}
