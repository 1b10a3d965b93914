/*
 * Checks and converts text typed by the user or received from a module, each function on its own
 * and without shared state. Typed escapes pass through an intermediate wire text that is checked
 * before any byte is made. Addresses are either returned in one strict form or as an empty string.
 */
#include "tools/cli/CliText.h"

#include "base/uPublic.h"
#include "base/uTextEscape.h"

#include <QStringList>

bool DecodeCliEscapes(const QString &AsText, TWireCodec ACodec, QByteArray &AOut, QString &AsError)
{
    // \r, \n and \t are the command line's own; "\\" and "\xHH" are read as the wire text of
    // received bytes is, by the same rule.
    QString wire;
    for (qsizetype i = 0; i < AsText.size(); ++i) {
        const QChar c = AsText.at(i);
        wire += c;
        if (c != QLatin1Char('\\') || i + 1 >= AsText.size())
            continue;
        const char16_t e = AsText.at(i + 1).unicode();
        // The backslash is already in wire; "x" and its digits follow as ordinary characters, and
        // BadWireEscape judges them later.
        if (e == 'x')
            continue;
        ++i;
        // Both backslashes stay, since TextToWire reads the pair as one. Skipping the second keeps
        // a typed \\n from becoming a line feed.
        if (e == '\\') {
            wire += QLatin1Char('\\');
        } else if (e == 'r' || e == 'n' || e == 't') {
            // Replaces the backslash appended above.
            wire.back() = QLatin1Char(e == 'r' ? '\r' : e == 'n' ? '\n' : '\t');
        } else {
            AsError = QStringLiteral("unknown escape \\%1 (use \\r, \\n, \\t, \\\\ or \\xHH)")
                          .arg(QChar(e));
            return false;
        }
    }
    AsError = BadWireEscape(wire);
    if (!AsError.isEmpty())
        return false;
    const QString unsendable = UnsendableChars(wire, ACodec);
    if (!unsendable.isEmpty()) {
        AsError = QStringLiteral("the text holds characters the module's line cannot carry as "
                                 "given: %1 (write the bytes as \\xHH)")
                      .arg(unsendable);
        return false;
    }
    AOut = TextToWire(wire, ACodec);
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
        // At most three characters keep toInt in range: "0" passes, "00" and "1000" do not, and
        // "256" fails below.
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
    // Separators go first, so IsMacStr judges the bare digits.
    mac.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    mac = mac.toUpper();
    return IsMacStr(mac) ? mac : QString();
}
