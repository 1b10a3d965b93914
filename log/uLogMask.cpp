#include "log/uLogMask.h"

QByteArray MaskSecrets(const QByteArray &ABytes)
{
    static const QByteArray command("AT+WSTA=");
    qsizetype from = ABytes.indexOf(command);
    if (from < 0)
        return ABytes;
    QByteArray out;
    qsizetype copied = 0;
    while (from >= 0) {
        const qsizetype start = from + command.size();
        qsizetype lineEnd = start;
        while (lineEnd < ABytes.size() && ABytes[lineEnd] != '\r' && ABytes[lineEnd] != '\n')
            ++lineEnd;
        const qsizetype comma = ABytes.indexOf(',', start);
        if (comma >= 0 && comma < lineEnd) {
            out += ABytes.mid(copied, comma + 1 - copied);
            out += "******";
            copied = lineEnd;
        }
        from = ABytes.indexOf(command, lineEnd);
    }
    out += ABytes.mid(copied);
    return out;
}
