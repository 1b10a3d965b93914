/*
 * Joins and splits comma-separated values with quoting, and makes raw bytes printable. Splitting
 * undoes the quoting that joining adds, so commas, quotes and blanks inside a value survive the
 * round trip.
 */
#include "SimText.h"

namespace SimText {

namespace {
// NUL is not a blank here, and neither is any character above 32.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}
} // namespace

QString quoteValue(const QString &value)
{
    bool needsQuotes = false;
    for (QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char(',') || isBlank(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return value;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString joinValues(const QStringList &values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString &v : values)
        quoted << quoteValue(v);
    return quoted.join(QLatin1Char(','));
}

// Walks the text once, one value per turn of the loop. Empty text gives one empty value, not an
// empty list. For example, "a,b" x, c gives a,b and c: the comma inside the quotes does not split,
// and the x after them is dropped.
QStringList splitValues(const QString &text)
{
    QStringList values;
    const int n = text.size();
    int i = 0;
    while (true) {
        while (i < n && isBlank(text[i]))
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            // Without a closing quote the value runs to the end of the text, commas included.
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // Anything between the closing quote and the next comma is not part of the value.
            while (i < n && text[i] != QLatin1Char(','))
                ++i;
        } else {
            const int start = i;
            while (i < n && text[i] != QLatin1Char(','))
                ++i;
            value = text.mid(start, i - start).trimmed();
        }
        values << value;
        if (i >= n)
            break;
        ++i; // the comma; a comma at the very end leaves an empty last value
    }
    return values;
}

QString escaped(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // compare wrongly. 0xE9 comes out as \xe9.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\r')
            out += QLatin1String("\\r");
        else if (b == '\n')
            out += QLatin1String("\\n");
        else if (b == '\\')
            out += QLatin1String("\\\\");
        else if (b < 32 || b >= 127)
            out += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(ch);
    }
    return out;
}

} // namespace SimText
