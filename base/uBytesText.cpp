/*
 * Converts between raw bytes, hexadecimal text and text in the system encoding. BytesToAnsiStr
 * decodes byte by byte through AnsiToStr, and BytesToHexStr hands its data to BufToHexStr. Each
 * call makes its own encoder or decoder, so no state carries over to the next.
 */
#include "base/uBytesText.h"

#include "base/uHexDigit.h"

#include <QStringDecoder>
#include <QStringEncoder>

QString BytesToAnsiStr(const char *ABuf, int ACount)
{
    // A byte the locale's encoding cannot show on its own (any byte from 0x80 in UTF-8) becomes
    // the Latin-1 character of its value, so the text keeps one distinct character per byte.
    QString result;
    result.reserve(ACount);
    for (int i = 0; i < ACount; ++i) {
        const QString one = AnsiToStr(QByteArray(ABuf + i, 1));
        // The size test also catches a lone UTF-8 lead byte, for which the decoder may give no
        // character yet.
        if (one.size() == 1 && one.at(0) != QChar::ReplacementCharacter)
            result += one;
        else
            result += QLatin1Char(ABuf[i]);
    }
    return result;
}

QString BufToHexStr(const char *ABuf, int ACount, const QString &ASep)
{
    static const char digits[] = "0123456789ABCDEF";
    QString result;
    result.reserve(ACount * (2 + ASep.size()));
    for (int i = 0; i < ACount; ++i) {
        // Where char is signed, a byte from 0x80 would shift to a negative index into digits
        // without this cast.
        const auto b = static_cast<unsigned char>(ABuf[i]);
        result += QLatin1Char(digits[b >> 4]);
        result += QLatin1Char(digits[b & 0x0f]);
        // Follows the last byte too: 0A FF with "-" gives "0A-FF-".
        result += ASep;
    }
    return result;
}

QString BytesToHexStr(const QByteArray &ABytes, const QString &ASep)
{
    return BufToHexStr(ABytes.constData(), int(ABytes.size()), ASep);
}

QByteArray HexStrToBytes(const QString &AsText)
{
    QString s = AsText;
    s.remove(QLatin1Char(' '));
    // Halving drops an odd digit: "0A f" becomes "0Af" and gives the single byte 0x0A.
    const int n = int(s.size()) / 2;
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) {
        const int hi = HexDigitValue(s.at(2 * i));
        const int lo = HexDigitValue(s.at(2 * i + 1));
        if (hi < 0 || lo < 0)
            throw EConvertError(QStringLiteral("'%1' is not a valid hexadecimal byte")
                                    .arg(s.mid(2 * i, 2))
                                    .toStdString());
        bytes[i] = char(hi * 16 + lo);
    }
    return bytes;
}

QByteArray StrToAnsi(const QString &AsText)
{
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(AsText);
}

QString AnsiToStr(const QByteArray &ABytes)
{
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(ABytes);
}
