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
