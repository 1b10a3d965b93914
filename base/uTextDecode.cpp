/*
 * Works out how bytes are encoded and turns them into a QString. DecodeText asks
 * DetectTextEncoding, which tries byte-order marks, then unmarked UTF-16, then UTF-8; what fits
 * none of them goes to DecodeCodePage with the caller's code page. There Qt's decoder comes first,
 * and iconv takes the names Qt does not know.
 */
#include "base/uTextDecode.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace {

bool StartsWith(const QByteArray &AData, const char *ABom)
{
    // The length comes from the terminating NUL, so a mark passed here must not contain a zero
    // byte.
    return AData.startsWith(QByteArray(ABom));
}

// Text in UTF-16 without a mark: AT commands and their values are mostly ASCII, so every
// character's high byte is zero. A quarter of the pairs suffices; the other byte of a pair must
// never be zero, which plain 8-bit text with a stray NUL does not fake.
bool LooksLikeUtf16(const QByteArray &AData, int AiHighByte)
{
    // AiHighByte is the high byte's place in a pair: 1 for little-endian, 0 for big-endian. "AT"
    // as 41 00 54 00 passes with 1 and fails with 0 at its first pair.
    const qsizetype pairs = AData.size() / 2;
    if (pairs == 0 || AData.size() % 2 != 0)
        return false;
    qsizetype zeroHigh = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        if (AData.at(2 * i + (1 - AiHighByte)) == 0)
            return false;
        if (AData.at(2 * i + AiHighByte) == 0)
            ++zeroHigh;
    }
    return zeroHigh * 4 >= pairs;
}

bool IsValidUtf8(const QByteArray &AData)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder works only when its result is turned into a QString, so hasError means something
    // only after this line. Stateless makes a sequence cut off at the end an error too.
    const QString text = decoder.decode(AData);
    return !decoder.hasError();
}

QString DecodeWithIconv(const QByteArray &AData, const QByteArray &AsCodePage)
{
    iconv_t cd = iconv_open("UTF-16LE", AsCodePage.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(AData);
    // Room for two UTF-16 units per input byte, plus a spare four bytes.
    QByteArray out(AData.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(AData.constData());
    size_t inLeft = static_cast<size_t>(AData.size());
    char *dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        // On failure iconv leaves the input pointer at the offending byte and the output pointer
        // after what it has written, so the loop can resume from there.
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            break;
        // A byte the code page cannot map becomes the replacement character; go on after it.
        if (outLeft < 2)
            break;
        *dst++ = '\xFD';
        *dst++ = '\xFF';
        outLeft -= 2;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    const qsizetype produced = out.size() - static_cast<qsizetype>(outLeft);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out.constData()), produced / 2);
}

} // namespace

TeTextEncoding DetectTextEncoding(const QByteArray &AData)
{
    if (StartsWith(AData, "\xFF\xFE"))
        return TeTextEncoding::teUtf16LeBom;
    if (StartsWith(AData, "\xFE\xFF"))
        return TeTextEncoding::teUtf16BeBom;
    if (StartsWith(AData, "\xEF\xBB\xBF"))
        return TeTextEncoding::teUtf8Bom;
    // Must come before the UTF-8 test: ASCII text in UTF-16 is also valid UTF-8, with a NUL beside
    // each letter.
    if (LooksLikeUtf16(AData, 1))
        return TeTextEncoding::teUtf16Le;
    if (LooksLikeUtf16(AData, 0))
        return TeTextEncoding::teUtf16Be;
    // Pure ASCII and empty data end up here as UTF-8.
    if (IsValidUtf8(AData))
        return TeTextEncoding::teUtf8;
    return TeTextEncoding::teLegacy;
}

QString DecodeText(const QByteArray &AData, const QByteArray &AsLegacyCodePage)
{
    // AiSkip is the length of the byte-order mark, which is cut off before decoding.
    auto decode = [&AData](QStringConverter::Encoding AEnc, int AiSkip) {
        QStringDecoder decoder(AEnc, QStringConverter::Flag::Stateless);
        return QString(decoder.decode(AData.mid(AiSkip)));
    };
    switch (DetectTextEncoding(AData)) {
    case TeTextEncoding::teUtf16LeBom:
        return decode(QStringConverter::Utf16LE, 2);
    case TeTextEncoding::teUtf16BeBom:
        return decode(QStringConverter::Utf16BE, 2);
    case TeTextEncoding::teUtf8Bom:
        return decode(QStringConverter::Utf8, 3);
    case TeTextEncoding::teUtf16Le:
        return decode(QStringConverter::Utf16LE, 0);
    case TeTextEncoding::teUtf16Be:
        return decode(QStringConverter::Utf16BE, 0);
    case TeTextEncoding::teUtf8:
        return decode(QStringConverter::Utf8, 0);
    case TeTextEncoding::teLegacy:
        break;
    }
    return DecodeCodePage(AData, AsLegacyCodePage);
}

QString DecodeCodePage(const QByteArray &AData, const QByteArray &AsCodePage)
{
    QStringDecoder decoder(AsCodePage.constData(), QStringConverter::Flag::Stateless);
    if (decoder.isValid())
        return decoder.decode(AData);
    return DecodeWithIconv(AData, AsCodePage);
}
