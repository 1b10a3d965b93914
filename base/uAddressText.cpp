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

namespace {

// The value of four dot-separated decimal numbers 0..255 in AText, in host order; false for
// anything else. ALeadingZeros: "010" reads as 10 (else it is refused).
bool ParseDecimalQuad(QStringView AText, bool ALeadingZeros, quint32 &AValue)
{
    quint32 value = 0;
    int parts = 0;
    qsizetype i = 0;
    const qsizetype n = AText.size();
    while (i <= n) {
        const qsizetype start = i;
        uint part = 0;
        while (i < n && AText[i] != QLatin1Char('.')) {
            const char16_t c = AText[i].unicode();
            if (c < '0' || c > '9')
                return false;
            part = part * 10 + (c - '0');
            if (part > 255)
                return false;
            ++i;
        }
        const qsizetype digits = i - start;
        if (digits == 0 ||
            (!ALeadingZeros && (digits > 3 || (digits > 1 && AText[start] == QLatin1Char('0')))))
            return false;
        if (++parts > 4)
            return false;
        value = (value << 8) | part;
        ++i; // the dot, or past the end
    }
    if (parts != 4)
        return false;
    AValue = value;
    return true;
}

bool OnlyDigitsAndDots(const QString &AsText)
{
    for (const QChar c : AsText)
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    return true;
}

} // namespace

bool IsIPv4Str(const QString &AsText)
{
    // Search answers are checked here several times each: the plain form is read directly, the
    // forms with blanks, signs or hexadecimal parts go the long way.
    quint32 address = 0;
    if (OnlyDigitsAndDots(AsText))
        return ParseDecimalQuad(AsText, true, address);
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
    quint32 value = 0;
    return DottedIPv4Value(AsText, value);
}

bool DottedIPv4Value(QStringView AText, quint32 &AValue)
{
    return ParseDecimalQuad(AText, false, AValue);
}

QString IPv4Text(quint32 AAddress)
{
    // Spelled out here: QHostAddress costs a parse-ready object and a few allocations per call,
    // and every received datagram names its sender.
    char16_t buffer[15];
    qsizetype n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint part = (AAddress >> shift) & 0xFF;
        if (part >= 100)
            buffer[n++] = char16_t('0' + part / 100);
        if (part >= 10)
            buffer[n++] = char16_t('0' + part / 10 % 10);
        buffer[n++] = char16_t('0' + part % 10);
        if (shift > 0)
            buffer[n++] = '.';
    }
    return QString(reinterpret_cast<const QChar *>(buffer), n);
}
