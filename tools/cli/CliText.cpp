#include "tools/cli/CliText.h"

#include "base/uPublic.h"
#include "base/uTextEscape.h"

namespace {

int HexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

} // namespace

bool DecodeCliEscapes(const QString &AsText, QString &AsOut, QString &AsError)
{
    QString out;
    out.reserve(AsText.size());
    for (int i = 0; i < AsText.size(); ++i) {
        const QChar c = AsText.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i + 1 >= AsText.size()) {
            AsError = QStringLiteral("a lone backslash ends the text (write \\\\ for one)");
            return false;
        }
        const QChar e = AsText.at(++i);
        switch (e.unicode()) {
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        case 'x': {
            const int hi = i + 1 < AsText.size() ? HexDigit(AsText.at(i + 1)) : -1;
            const int lo = i + 2 < AsText.size() ? HexDigit(AsText.at(i + 2)) : -1;
            if (hi < 0 || lo < 0) {
                AsError = QStringLiteral("\\x needs two hexadecimal digits");
                return false;
            }
            out += QChar(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            AsError =
                QStringLiteral("unknown escape \\%1 (use \\r, \\n, \\t, \\\\ or \\xHH)").arg(e);
            return false;
        }
    }
    AsOut = out;
    return true;
}

QString EscapeForLine(const QString &AsText)
{
    return EscapeControlChars(AsText, TEscapeMode::OneLine);
}

QString WithAtLineEnd(const QString &AsText)
{
    if (!AsText.startsWith(QLatin1String("AT"), Qt::CaseInsensitive))
        return AsText;
    if (AsText.endsWith(QLatin1Char('\r')) || AsText.endsWith(QLatin1Char('\n')))
        return AsText;
    return AsText + QLatin1String("\r\n");
}

QString NormalizeMac(const QString &AsText)
{
    QString mac = AsText;
    mac.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    mac = mac.toUpper();
    return IsMacStr(mac) ? mac : QString();
}
