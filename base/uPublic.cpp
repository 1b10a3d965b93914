/*
 * Builds paths beside the executable, edits and splits text, parses integers and hexadecimal,
 * converts through the system's 8-bit encoding and waits with the event loop running.
 * HexDigitValue underlies the integer, byte and MAC parsers, while the IPv4 test cuts its text
 * with SplitStr and hands the pieces to TryStrToInt. Malformed input gives false from the tests
 * and from TryStrToInt, but an EConvertError from HexStrToBytes. The only state kept is a
 * per-thread count of DelayMs calls in progress.
 */
#include "base/uPublic.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>

namespace {
// Control characters count as blanks along with the space; NUL does not, so it stays inside a
// piece.
bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

int HexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}
} // namespace

QString GetAppPath()
{
    QString path = QCoreApplication::applicationDirPath();
    // The root folder already ends with a slash; the path always does on return, so callers can
    // append a bare file name.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString GetCfgIniFile()
{
    return GetAppPath() + QStringLiteral("Cfg.ini");
}

QString GetLanguageIniFile()
{
    return GetAppPath() + QStringLiteral("Language.ini");
}

QString GetDbFile()
{
    return GetAppPath() + QStringLiteral("data.db");
}

QString GetOldDbFile()
{
    return GetAppPath() + QStringLiteral("Corvane.db");
}

bool StrContains(const QString &AsStr, const QString &AsSubStr)
{
    // QString finds an empty text in every string; here it counts as not contained.
    return !AsSubStr.isEmpty() && AsStr.contains(AsSubStr, Qt::CaseSensitive);
}

QString StrRemove(const QString &AsStr, const QString &AsSub)
{
    if (AsSub.isEmpty())
        return AsStr;
    QString result = AsStr;
    result.remove(AsSub, Qt::CaseSensitive);
    return result;
}

// The removals run one after another, so the order matters: taking "b" and then "ac" out of "abc"
// leaves nothing, the reverse order leaves "ac".
QString StrRemoveAll(const QString &AsStr, const QStringList &ASubs)
{
    QString result = AsStr;
    for (const QString &sub : ASubs)
        result = StrRemove(result, sub);
    return result;
}

// AsStr changes only when it matches and AbCut is set. An empty prefix matches and cuts nothing.
bool StrStartsWith(QString &AsStr, const QString &AsPrefix, bool AbCut, bool AbIgnoreCase)
{
    const bool match =
        AsStr.startsWith(AsPrefix, AbIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (match && AbCut)
        AsStr.remove(0, AsPrefix.size());
    return match;
}

bool StrEndsWith(QString &AsStr, const QString &AsSuffix, bool AbCut, bool AbIgnoreCase)
{
    const bool match =
        AsStr.endsWith(AsSuffix, AbIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (match && AbCut)
        AsStr.chop(AsSuffix.size());
    return match;
}

// Blanks separate pieces as the delimiter does, and blanks around a delimiter merge with it: with
// a comma, "a, b c" gives a, b and c. Two delimiters in a row enclose an empty piece, so "a,,b"
// gives three. Blank text gives an empty list.
QStringList SplitStr(const QString &AsText, QChar ADelimiter)
{
    QStringList pieces;
    const int n = AsText.size();
    int i = 0;
    while (i < n && IsBlank(AsText.at(i)))
        ++i;
    if (i >= n)
        return pieces;
    // Each round takes a piece or passes a delimiter, so the loop always moves forward. A piece is
    // empty when the round starts on a delimiter.
    for (;;) {
        const int start = i;
        while (i < n && AsText.at(i) != ADelimiter && !IsBlank(AsText.at(i)))
            ++i;
        pieces.append(AsText.mid(start, i - start));
        while (i < n && IsBlank(AsText.at(i)))
            ++i;
        if (i >= n)
            break;
        if (AsText.at(i) == ADelimiter) {
            ++i;
            if (i >= n) {
                pieces.append(QString()); // a delimiter as the very last character
                break;
            }
            while (i < n && IsBlank(AsText.at(i)))
                ++i;
            // Only blanks followed the delimiter, so no empty piece is added: "a, " gives one
            // piece, "a," gives two.
            if (i >= n)
                break;
        }
    }
    return pieces;
}

// Takes an optional sign, then decimal digits, or hexadecimal ones after "$" or "0x": "-$10" gives
// -16. AValue is left alone on failure.
bool TryStrToInt(const QString &AsText, qint64 &AValue)
{
    QString s = AsText;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return false;
    const qint64 limit = 0x7fffffffLL + (negative ? 1 : 0); // the 32-bit integer range
    qint64 value = 0;
    for (const QChar c : s) {
        const int d = HexDigitValue(c);
        if (d < 0 || d >= base)
            return false;
        value = value * base + d;
        // Checking after every digit keeps the value small enough that the next multiplication
        // cannot overflow 64 bits. "-2147483648" passes; without the minus it is refused.
        if (value > limit)
            return false;
    }
    AValue = negative ? -value : value;
    return true;
}

QString BytesToAnsiStr(const char *ABuf, int ACount)
{
    QString result;
    result.reserve(ACount);
    // Every byte is decoded by itself, so bytes are never joined into a multi-byte character.
    for (int i = 0; i < ACount; ++i)
        result += AnsiToStr(QByteArray(ABuf + i, 1));
    return result;
}

QString BufToHexStr(const char *ABuf, int ACount, const QString &ASep)
{
    static const char digits[] = "0123456789ABCDEF";
    QString result;
    result.reserve(ACount * (2 + ASep.size()));
    for (int i = 0; i < ACount; ++i) {
        // A plain char may be negative; unsigned, both halves are indexes from 0 to 15.
        const auto b = static_cast<unsigned char>(ABuf[i]);
        result += QLatin1Char(digits[b >> 4]);
        result += QLatin1Char(digits[b & 0x0f]);
        // The separator follows the last byte too: 0A FF with a space ends in a space.
        result += ASep;
    }
    return result;
}

QString BytesToHexStr(const QByteArray &ABytes, const QString &ASep)
{
    return BufToHexStr(ABytes.constData(), int(ABytes.size()), ASep);
}

QByteArray HexStrToBytes(const QString &AsText)
{
    QString s = AsText;
    s.remove(QLatin1Char(' '));
    // Only whole pairs are converted; an odd last digit is left out, so "0A1" gives the single
    // byte 0A.
    const int n = int(s.size()) / 2;
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) {
        const int hi = HexDigitValue(s.at(2 * i));
        const int lo = HexDigitValue(s.at(2 * i + 1));
        if (hi < 0 || lo < 0)
            throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal byte")
                                    .arg(s.mid(2 * i, 2))
                                    .toStdString());
        bytes[i] = char(hi * 16 + lo);
    }
    return bytes;
}

QByteArray StrToAnsi(const QString &AsText)
{
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(AsText);
}

QString AnsiToStr(const QByteArray &ABytes)
{
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(ABytes);
}

// Expects twelve hexadecimal digits without separators. The digits may be in either case, but the
// prefix must match in case.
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
        // An empty piece fails here, so "1..2.3" is refused although it splits into four.
        if (!TryStrToInt(part, value) || value < 0 || value > 255)
            return false;
    }
    return true;
}

namespace {
thread_local int GiDelayMsDepth = 0;
}

int DelayMsDepth()
{
    return GiDelayMsDepth;
}

void DelayMs(int AiMs)
{
    if (AiMs <= 0)
        return;
    ++GiDelayMsDepth;
    const auto leave = qScopeGuard([] { --GiDelayMsDepth; });
    // A nested event loop quit by its own timer: timers, sockets and posted events keep being
    // handled, and a handler may itself call DelayMs; this call then returns after the inner one.
    const QDeadlineTimer deadline(AiMs);
    // If a loop ends early, another runs for the time left, so the wait is not cut short.
    while (!deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}
