#include "base/uAddressText.h"

#include "base/uHexDigit.h"
#include "base/uTextUtils.h"

#include <QStringList>

bool IsMacStr(const QString &AsText, const QString &AsPrefix)
{
    if (AsText.size() != 12 || !AsText.startsWith(AsPrefix, Qt::CaseSensitive))
        return false;
    for (const QChar c : AsText)
        if (HexDigitValue(c) < 0)
            return false;
    return true;
}

bool IsIPv4Str(const QString &AsText)
{
    const QStringList parts = SplitStr(AsText, QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        qint64 value = 0;
        if (!TryStrToInt(part, value) || value < 0 || value > 255)
            return false;
    }
    return true;
}

bool IsDottedIPv4(const QString &AsText)
{
    const QStringList parts = AsText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.at(0) == QLatin1Char('0')))
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return false;
    }
    return true;
}
