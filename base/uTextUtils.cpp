/*
 * Small helpers that search, cut and split strings and read integers from them. They keep no
 * state, so they may be called in any order. Results come back as return values, or through a
 * reference argument that changes only on success.
 */
#include "base/uTextUtils.h"

#include "base/uHexDigit.h"

namespace {
bool IsBlank(QChar c)
{
    // Code 0 is not a blank, so a NUL stays inside its piece.
    return c.unicode() >= 1 && c.unicode() <= 32;
}
} // namespace

bool StrContains(const QString &AsStr, const QString &AsSubStr)
{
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

QString StrRemoveAll(const QString &AsStr, const QStringList &ASubs)
{
    QString result = AsStr;
    // Each removal works on the result of the one before, so the order matters: taking "b" and
    // then "ac" out of "abc" leaves nothing.
    for (const QString &sub : ASubs)
        result = StrRemove(result, sub);
    return result;
}

bool StrStartsWith(QString &AsStr, const QString &AsPrefix, bool AbCut, bool AbIgnoreCase)
{
    // QString says a null text does not start with an empty one; an empty affix matches always.
    const bool match =
        AsPrefix.isEmpty() ||
        AsStr.startsWith(AsPrefix, AbIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (match && AbCut)
        AsStr.remove(0, AsPrefix.size());
    return match;
}

bool StrEndsWith(QString &AsStr, const QString &AsSuffix, bool AbCut, bool AbIgnoreCase)
{
    const bool match =
        AsSuffix.isEmpty() ||
        AsStr.endsWith(AsSuffix, AbIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (match && AbCut)
        AsStr.chop(AsSuffix.size());
    return match;
}

QStringList SplitStr(const QString &AsText, QChar ADelimiter)
{
    QStringList pieces;
    const int n = AsText.size();
    int i = 0;
    while (i < n && IsBlank(AsText.at(i)))
        ++i;
    if (i >= n)
        return pieces;
    for (;;) {
        const int start = i;
        while (i < n && AsText.at(i) != ADelimiter && !IsBlank(AsText.at(i)))
            ++i;
        pieces.append(AsText.mid(start, i - start));
        // Blanks are skipped before the delimiter test, so "a ,b" splits only once. A delimiter
        // that is itself a blank is swallowed here and gives no empty pieces.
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
            // Blanks after the last delimiter end the list: with ',' the text "a," gives "a" and
            // an empty piece, but "a, " gives only "a".
            if (i >= n)
                break;
        }
    }
    return pieces;
}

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
    // "-2147483648" passes and "2147483648" fails. As the value is checked after each digit, it
    // stays far inside the qint64 range however long the text is.
    const qint64 limit = 0x7fffffffLL + (negative ? 1 : 0); // the 32-bit integer range
    qint64 value = 0;
    for (const QChar c : s) {
        const int d = HexDigitValue(c);
        if (d < 0 || d >= base)
            return false;
        value = value * base + d;
        if (value > limit)
            return false;
    }
    AValue = negative ? -value : value;
    return true;
}
