#include "model/uCommaText.h"

namespace {
bool IsBlank(QChar AChar)
{
    const ushort code = AChar.unicode();
    return code >= 1 && code <= 32;
}

// The quoted field starting at AiPos (on the opening quote); AiPos ends after the closing
// quote, or at the end of the text when the quote is never closed.
QString TakeQuoted(const QString &AsText, int &AiPos)
{
    const QChar quote = QLatin1Char('"');
    const int n = AsText.size();
    QString field;
    int i = AiPos + 1;
    for (;;) {
        const int close = AsText.indexOf(quote, i);
        if (close < 0) {
            field += QStringView(AsText).mid(i);
            i = n;
            break;
        }
        field += QStringView(AsText).mid(i, close - i);
        if (close + 1 < n && AsText.at(close + 1) == quote) {
            field += quote; // a doubled quote stands for one
            i = close + 2;
            continue;
        }
        i = close + 1;
        break;
    }
    AiPos = i;
    return field;
}
} // namespace

QStringList SplitCommaText(const QString &AsText)
{
    const QChar comma = QLatin1Char(',');
    const int n = AsText.size();
    QStringList fields;
    int i = 0;
    while (i < n && IsBlank(AsText.at(i)))
        ++i;
    while (i < n) {
        if (AsText.at(i) == QLatin1Char('"')) {
            fields.append(TakeQuoted(AsText, i));
        } else {
            const int start = i;
            while (i < n && AsText.at(i) != comma && !IsBlank(AsText.at(i)))
                ++i;
            fields.append(AsText.mid(start, i - start));
        }
        while (i < n && IsBlank(AsText.at(i)))
            ++i;
        if (i < n && AsText.at(i) == comma) {
            if (i + 1 == n)
                fields.append(QString()); // the comma is the very last character
            ++i;
            while (i < n && IsBlank(AsText.at(i)))
                ++i;
        }
    }
    return fields;
}

namespace {
// The end of an unquoted field starting at AiPos: the next comma or the end of the text.
int UnquotedEnd(const QString &AsText, int AiPos)
{
    const int comma = AsText.indexOf(QLatin1Char(','), AiPos);
    return comma < 0 ? int(AsText.size()) : comma;
}

QString TrimBlanks(QStringView AText)
{
    int from = 0;
    int to = int(AText.size());
    while (from < to && IsBlank(AText.at(from)))
        ++from;
    while (to > from && IsBlank(AText.at(to - 1)))
        --to;
    return AText.mid(from, to - from).toString();
}

bool NeedsQuotes(const QString &AsValue)
{
    if (AsValue.contains(QLatin1Char(',')) || AsValue.contains(QLatin1Char('"')))
        return true;
    return !AsValue.isEmpty() && (IsBlank(AsValue.front()) || IsBlank(AsValue.back()));
}
} // namespace

QStringList SplitValueList(const QString &AsText)
{
    const int n = AsText.size();
    QStringList values;
    int i = 0;
    while (i < n && IsBlank(AsText.at(i)))
        ++i;
    if (i >= n)
        return values;
    for (;;) {
        while (i < n && IsBlank(AsText.at(i)))
            ++i;
        if (i < n && AsText.at(i) == QLatin1Char('"')) {
            values.append(TakeQuoted(AsText, i));
            i = UnquotedEnd(AsText, i);
        } else {
            const int end = UnquotedEnd(AsText, i);
            values.append(TrimBlanks(QStringView(AsText).mid(i, end - i)));
            i = end;
        }
        if (i >= n)
            break;
        ++i; // the comma; one at the very end leaves an empty last value
    }
    return values;
}

QString JoinValueList(const QStringList &AValues)
{
    QStringList out;
    out.reserve(AValues.size());
    for (const QString &value : AValues) {
        if (!NeedsQuotes(value) && !(value.isEmpty() && AValues.size() == 1)) {
            out.append(value);
            continue;
        }
        QString quoted = value;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return out.join(QLatin1Char(','));
}
