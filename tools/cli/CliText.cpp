#include "tools/cli/CliText.h"

#include "base/uPublic.h"
#include "base/uTextEscape.h"

#include <QStringList>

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

bool DecodeCliEscapes(const QString &AsText, TWireCodec ACodec, QByteArray &AOut, QString &AsError)
{
    QByteArray out;
    QString literal; // typed characters since the last escape, encoded together
    QString typed;   // every typed character, to name the ones the wire cannot carry
    const auto flush = [&] {
        out += TextToWire(literal, ACodec);
        literal.clear();
    };
    for (int i = 0; i < AsText.size(); ++i) {
        const QChar c = AsText.at(i);
        if (c != QLatin1Char('\\')) {
            literal += c;
            typed += c;
            continue;
        }
        if (i + 1 >= AsText.size()) {
            AsError = QStringLiteral("a lone backslash ends the text (write \\\\ for one)");
            return false;
        }
        flush();
        const QChar e = AsText.at(++i);
        switch (e.unicode()) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case 'x': {
            const int hi = i + 1 < AsText.size() ? HexDigit(AsText.at(i + 1)) : -1;
            const int lo = i + 2 < AsText.size() ? HexDigit(AsText.at(i + 2)) : -1;
            if (hi < 0 || lo < 0) {
                AsError = QStringLiteral("\\x needs two hexadecimal digits");
                return false;
            }
            out += char(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            AsError =
                QStringLiteral("unknown escape \\%1 (use \\r, \\n, \\t, \\\\ or \\xHH)").arg(e);
            return false;
        }
    }
    flush();
    const QString unsendable = UnsendableChars(typed, ACodec);
    if (!unsendable.isEmpty()) {
        AsError = QStringLiteral("the text holds characters the module's line cannot carry as "
                                 "given: %1 (write the bytes as \\xHH)")
                      .arg(unsendable);
        return false;
    }
    AOut = out;
    return true;
}

QString EscapeForLine(const QString &AsText)
{
    return EscapeControlChars(AsText, TEscapeMode::OneLine);
}

QByteArray WithAtLineEnd(const QByteArray &AText)
{
    if (!AText.startsWith("AT") && !AText.startsWith("at") && !AText.startsWith("At") &&
        !AText.startsWith("aT"))
        return AText;
    if (AText.endsWith('\r') || AText.endsWith('\n'))
        return AText;
    return AText + "\r\n";
}

QString PlainIPv4(const QString &AsText)
{
    const QStringList parts = AsText.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QString();
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(u'0')))
            return QString();
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QString();
        if (part.toInt() > 255)
            return QString();
    }
    return AsText;
}

QString NormalizeMac(const QString &AsText)
{
    QString mac = AsText;
    mac.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    mac = mac.toUpper();
    return IsMacStr(mac) ? mac : QString();
}
