/*
 * Turns control characters into printable escapes. A first scan looks for a character the chosen
 * mode may have to rewrite; only when it finds one does a second pass go over the whole text and
 * build a changed copy.
 */
#include "base/uTextEscape.h"

#include <algorithm>

namespace {

bool NeedsEscape(char16_t AChar, bool AbOneLine)
{
    if (AChar == '\r' || AChar == '\n' || AChar == '\t')
        return AbOneLine;
    return AChar < 0x20 || AChar == 0x7F || (AbOneLine && AChar == '\\');
}

} // namespace

QString EscapeControlChars(const QString &AsText, TEscapeMode AMode)
{
    const bool oneLine = AMode == TEscapeMode::OneLine;
    // Nearly every line needs nothing: it is handed back shared, not copied.
    const auto first = std::find_if(AsText.cbegin(), AsText.cend(), [oneLine](QChar c) {
        return NeedsEscape(c.unicode(), oneLine);
    });
    if (first == AsText.cend())
        return AsText;
    QString out;
    out.reserve(AsText.size());
    for (const QChar c : AsText) {
        const char16_t u = c.unicode();
        if (oneLine) {
            switch (u) {
            case '\r':
                out += QLatin1String("\\r");
                continue;
            case '\n':
                out += QLatin1String("\\n");
                continue;
            case '\t':
                out += QLatin1String("\\t");
                continue;
            default:
                break;
            }
        } else if (u == '\r' || u == '\n' || u == '\t') {
            // These three lie below 0x20, so they must be copied here, before the hexadecimal test
            // below would catch them.
            out += c;
            continue;
        }
        // Padding keeps two digits, and toUpper covers the digits alone: U+001B gives "\x1B" and
        // U+0007 gives "\x07".
        if (u < 0x20 || u == 0x7F)
            out += QLatin1String("\\x") +
                   QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}
