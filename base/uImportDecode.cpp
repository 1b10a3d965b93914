#include "base/uImportDecode.h"

#include "base/uTextDecode.h"

#include <QStringDecoder>

namespace {

constexpr char CWestern[] = "windows-1252";

// Where the everyday characters of a double-byte page lie: lead byte, then one or two trail
// ranges. Rarer rows are left out on purpose: Western text read as such a page lands there.
struct TCommonRows
{
    const char *sName;
    uchar iLeadLo, iLeadHi;
    uchar iTrailLo, iTrailHi;
    uchar iTrail2Lo, iTrail2Hi; // 0, 0: none
};

constexpr TCommonRows CCommonRows[] = {
    {"GBK", 0xA1, 0xD7, 0xA1, 0xFE, 0, 0},             // symbols, level-1 hanzi
    {"Big5", 0xA1, 0xC6, 0x40, 0x7E, 0xA1, 0xFE},      // symbols, frequent hanzi
    {"Shift_JIS", 0x81, 0x9F, 0x40, 0x7E, 0x80, 0xFC}, // symbols, kana, level-1 kanji
    {"EUC-KR", 0xA1, 0xC8, 0xA1, 0xFE, 0, 0},          // symbols, hangul
};

bool InRange(uchar AByte, uchar ALo, uchar AHi)
{
    return AByte >= ALo && AByte <= AHi;
}

bool AllInCommonRows(const QByteArray &AData, const TCommonRows &ARows)
{
    const auto *bytes = reinterpret_cast<const uchar *>(AData.constData());
    const qsizetype size = AData.size();
    for (qsizetype i = 0; i < size;) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= size || !InRange(bytes[i], ARows.iLeadLo, ARows.iLeadHi))
            return false;
        const uchar trail = bytes[i + 1];
        if (!InRange(trail, ARows.iTrailLo, ARows.iTrailHi) &&
            !(ARows.iTrail2Hi != 0 && InRange(trail, ARows.iTrail2Lo, ARows.iTrail2Hi)))
            return false;
        i += 2;
    }
    return true;
}

// NUL and the other C0 and C1 controls, DEL, and the replacement character of a failed decode.
bool IsForbidden(QChar AChar)
{
    const char16_t c = AChar.unicode();
    if (c == u'\t' || c == u'\n' || c == u'\r')
        return false;
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD;
}

qsizetype FirstForbidden(const QString &AsText)
{
    for (qsizetype i = 0; i < AsText.size(); ++i)
        if (IsForbidden(AsText.at(i)))
            return i;
    return -1;
}

// Every run of two or more non-ASCII characters is made of letters: a word of the page's
// script, not the mix of symbols and letters that double-byte text read byte by byte gives.
bool RunsReadAsWords(const QString &AsText)
{
    qsizetype run = 0;
    bool bMixed = false;
    for (qsizetype i = 0; i <= AsText.size(); ++i) {
        const QChar c = i < AsText.size() ? AsText.at(i) : QChar(u' ');
        if (c.unicode() < 0x80) {
            if (run >= 2 && bMixed)
                return false;
            run = 0;
            bMixed = false;
            continue;
        }
        ++run;
        if (!c.isLetter() && !c.isMark())
            bMixed = true;
    }
    return true;
}

// The text when the page reads every byte, with no control or replacement character.
bool DecodesCleanly(const QByteArray &AData, const QByteArray &AsCodePage, QString *AsText)
{
    QStringDecoder decoder(AsCodePage.constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid()) {
        *AsText = decoder.decode(AData);
        if (decoder.hasError())
            return false;
    } else {
        *AsText = DecodeCodePage(AData, AsCodePage);
    }
    return FirstForbidden(*AsText) < 0;
}

bool IsSingleByte(const QByteArray &AsCodePage)
{
    const QByteArray name = AsCodePage.toLower();
    return name.startsWith("windows-") || name.startsWith("iso-8859") || name.startsWith("cp125") ||
           name.startsWith("koi8") || name == "tis-620";
}

QByteArray EncodingName(TeTextEncoding AEnc)
{
    switch (AEnc) {
    case TeTextEncoding::teUtf16LeBom:
    case TeTextEncoding::teUtf16Le:
        return "UTF-16LE";
    case TeTextEncoding::teUtf16BeBom:
    case TeTextEncoding::teUtf16Be:
        return "UTF-16BE";
    case TeTextEncoding::teUtf8Bom:
    case TeTextEncoding::teUtf8:
        return "UTF-8";
    case TeTextEncoding::teLegacy:
        break;
    }
    return {};
}

} // namespace

QByteArray PickCodePage(const QByteArray &AData, const QByteArray &AsInterfaceCodePage)
{
    const QByteArray own =
        AsInterfaceCodePage.isEmpty() ? QByteArray(CWestern) : AsInterfaceCodePage;
    QString text;
    // A language chosen on purpose wins whenever it reads the file; the Western default is only
    // where nothing else fits, since it reads nearly any byte.
    const bool bWesternOwn = own.compare(CWestern, Qt::CaseInsensitive) == 0;
    if (!bWesternOwn && DecodesCleanly(AData, own, &text) &&
        (!IsSingleByte(own) || RunsReadAsWords(text)))
        return own;
    for (const TCommonRows &rows : CCommonRows)
        if (AllInCommonRows(AData, rows) && DecodesCleanly(AData, rows.sName, &text))
            return rows.sName;
    if (DecodesCleanly(AData, CWestern, &text) && RunsReadAsWords(text))
        return CWestern;
    return own;
}

TImportText DecodeImportBytes(const QByteArray &AData, const QByteArray &AsInterfaceCodePage)
{
    TImportText result;
    const TeTextEncoding enc = DetectTextEncoding(AData);
    if (enc == TeTextEncoding::teLegacy) {
        result.sEncoding = PickCodePage(AData, AsInterfaceCodePage);
        result.sText = DecodeCodePage(AData, result.sEncoding);
    } else {
        result.sEncoding = EncodingName(enc);
        result.sText = DecodeText(AData, QByteArray());
    }
    const qsizetype bad = FirstForbidden(result.sText);
    if (bad < 0)
        return result;
    const QStringView before = QStringView(result.sText).left(bad);
    const qsizetype line = before.count(u'\n') + 1;
    const QChar c = result.sText.at(bad);
    result.sError = c.unicode() == 0xFFFD
                        ? QStringLiteral("not a text file: line %1 does not decode as %2")
                              .arg(line)
                              .arg(QString::fromLatin1(result.sEncoding))
                        : QStringLiteral("not a text file: control character 0x%1 at line %2")
                              .arg(c.unicode(), 2, 16, QLatin1Char('0'))
                              .arg(line);
    result.sText.clear();
    return result;
}
