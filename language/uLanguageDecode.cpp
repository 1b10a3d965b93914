#include "language/uLanguageDecode.h"

#include "language/uLocaleIds.h"

#include <QStringDecoder>

namespace {

enum class TeForm
{
    teUtf16Le,
    teUtf16Be,
    teUtf8,
    teLegacy,
};

// UTF-16 without mark: the keys are ASCII, so most characters have one zero byte, always on
// the same side. Chinese text has characters such as U+5F00 with a zero on the other side, so
// the share of zeros decides, not their absence; 8-bit text has hardly any zero bytes at all.
TeForm Utf16ByZeros(const QByteArray &AData)
{
    const qsizetype pairs = AData.size() / 2;
    if (pairs == 0)
        return TeForm::teLegacy;
    qsizetype zeroEven = 0;
    qsizetype zeroOdd = 0;
    for (qsizetype i = 0; i < pairs * 2; i += 2) {
        zeroEven += AData.at(i) == 0 ? 1 : 0;
        zeroOdd += AData.at(i + 1) == 0 ? 1 : 0;
    }
    if (zeroOdd * 4 >= pairs && zeroOdd > 2 * zeroEven)
        return TeForm::teUtf16Le;
    if (zeroEven * 4 >= pairs && zeroEven > 2 * zeroOdd)
        return TeForm::teUtf16Be;
    return TeForm::teLegacy;
}

// Length of the well-formed UTF-8 sequence at AiPos, 0 when the byte there starts none.
int Utf8Length(const QByteArray &AData, qsizetype AiPos)
{
    const auto byte = [&AData](qsizetype i) { return static_cast<uchar>(AData.at(i)); };
    const uchar lead = byte(AiPos);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (AiPos + length > AData.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar c = byte(AiPos + i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// UTF-8 when it has at least as many multi-byte sequences as bytes that fit none: a file typed
// in a UTF-8 editor with a byte pasted from a Latin-1 one still is UTF-8, while in GBK or Big5
// text only about one character in ten forms a valid sequence by chance.
TeForm Utf8ByShare(const QByteArray &AData)
{
    qsizetype multi = 0;
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < AData.size();) {
        const int length = Utf8Length(AData, i);
        if (length == 0) {
            ++invalid;
            ++i;
            continue;
        }
        multi += length > 1 ? 1 : 0;
        i += length;
    }
    return multi >= invalid ? TeForm::teUtf8 : TeForm::teLegacy;
}

// UTF-8 with each stray byte read as windows-1252 (Latin-1 where that code page has a gap).
QString DecodeUtf8Lenient(const QByteArray &AData)
{
    QString text;
    text.reserve(AData.size());
    QStringDecoder western("windows-1252", QStringConverter::Flag::Stateless);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < AData.size();) {
        const int length = Utf8Length(AData, i);
        if (length > 0) {
            i += length;
            continue;
        }
        text += QString::fromUtf8(AData.constData() + runStart, i - runStart);
        const QByteArray stray = AData.mid(i, 1);
        const QString c = western.isValid() ? QString(western.decode(stray)) : QString();
        text += c.size() == 1 && c.at(0) != QChar::ReplacementCharacter
                    ? c
                    : QString::fromLatin1(stray);
        runStart = ++i;
    }
    text += QString::fromUtf8(AData.constData() + runStart, AData.size() - runStart);
    return text;
}

QStringList SplitLines(const QString &AsText)
{
    QStringList lines = AsText.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

TLanguageLines DecodeUtf16(const QByteArray &AData, QStringConverter::Encoding AEncoding,
                           qsizetype AiSkip)
{
    QStringDecoder decoder(AEncoding, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(AData.mid(AiSkip));
    TLanguageLines result{SplitLines(text), QString()};
    if (decoder.hasError() || (AData.size() - AiSkip) % 2 != 0)
        result.sLoss = QStringLiteral("it is not well-formed UTF-16 text");
    return result;
}

bool SectionHeader(const QByteArray &ALine, int *AiLocaleId)
{
    const QByteArray line = ALine.trimmed();
    if (!line.startsWith('[') || !line.endsWith(']'))
        return false;
    bool isNumber = false;
    const int id = line.mid(1, line.size() - 2).trimmed().toInt(&isNumber);
    *AiLocaleId = isNumber ? id : 0;
    return true;
}

bool DecodeWith(QStringDecoder &ADecoder, const QByteArray &AData, QString *AsText)
{
    if (!ADecoder.isValid()) {
        *AsText = QString::fromLatin1(AData);
        return false;
    }
    *AsText = ADecoder.decode(AData);
    return !ADecoder.hasError() && !AsText->contains(QChar::ReplacementCharacter);
}

// Each section's lines in its locale's code page. Lines are cut at LF bytes, which no byte of
// these code pages uses inside a character.
TLanguageLines DecodeBySection(const QByteArray &AData)
{
    TLanguageLines result;
    QByteArray codePage = LocaleCodePage(0);
    QStringDecoder decoder(codePage.constData(), QStringConverter::Flag::Stateless);
    int lineNo = 0;
    for (QByteArray raw : AData.split('\n')) {
        ++lineNo;
        if (raw.endsWith('\r'))
            raw.chop(1);
        int id = 0;
        if (SectionHeader(raw, &id) && LocaleCodePage(id) != codePage) {
            codePage = LocaleCodePage(id);
            decoder = QStringDecoder(codePage.constData(), QStringConverter::Flag::Stateless);
        }
        QString line;
        if (!DecodeWith(decoder, raw, &line) && result.sLoss.isEmpty())
            result.sLoss =
                decoder.isValid()
                    ? QStringLiteral("line %1 is not %2 text")
                          .arg(lineNo)
                          .arg(QString::fromLatin1(codePage))
                    : QStringLiteral("no converter here reads %1 (line %2 read as Latin-1)")
                          .arg(QString::fromLatin1(codePage))
                          .arg(lineNo);
        result.Lines << line;
    }
    return result;
}

} // namespace

TLanguageLines DecodeLanguageFile(const QByteArray &AData)
{
    if (AData.startsWith("\xFF\xFE"))
        return DecodeUtf16(AData, QStringConverter::Utf16LE, 2);
    if (AData.startsWith("\xFE\xFF"))
        return DecodeUtf16(AData, QStringConverter::Utf16BE, 2);
    if (AData.startsWith("\xEF\xBB\xBF"))
        return TLanguageLines{SplitLines(DecodeUtf8Lenient(AData.mid(3))), QString()};
    switch (Utf16ByZeros(AData)) {
    case TeForm::teUtf16Le:
        return DecodeUtf16(AData, QStringConverter::Utf16LE, 0);
    case TeForm::teUtf16Be:
        return DecodeUtf16(AData, QStringConverter::Utf16BE, 0);
    default:
        break;
    }
    if (Utf8ByShare(AData) == TeForm::teUtf8)
        return TLanguageLines{SplitLines(DecodeUtf8Lenient(AData)), QString()};
    return DecodeBySection(AData);
}
