/*
 * Converts between text and the bytes exchanged with modules, using one escape for a backslash and
 * one for a raw byte. TextToWire cuts the text at its escapes and has EncodeChars encode the
 * stretches between them. WireToText goes the other way; for the system encoding it keeps a
 * decoded character only if encoding it again gives the same bytes, and what fails that test is
 * written byte by byte through AppendByte. UnsendableChars and BadWireEscape only report problems,
 * so a caller has to ask them before TextToWire, which refuses nothing.
 */
#include "base/uWireText.h"

#include "base/uHexDigit.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace {

// One character of AsText at AiPos: a surrogate pair is taken whole.
QString CharAt(const QString &AsText, qsizetype AiPos)
{
    const QChar c = AsText.at(AiPos);
    // A surrogate without its partner comes back alone. The result is never empty, so callers that
    // step forward by its size always reach the end of the text.
    if (c.isHighSurrogate() && AiPos + 1 < AsText.size() && AsText.at(AiPos + 1).isLowSurrogate())
        return AsText.mid(AiPos, 2);
    return QString(c);
}

bool Carries(const QString &AsChar, TWireCodec ACodec)
{
    if (ACodec == TWireCodec::Ascii)
        return AsChar.size() == 1 && AsChar.at(0).unicode() < 128;
    // The encoder is made new for each call, so hasError speaks of this character alone.
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(AsChar);
    return !encoder.hasError() && !bytes.isEmpty();
}

QString CodePoint(const QString &AsChar)
{
    const char32_t code = AsChar.size() == 2 ? QChar::surrogateToUcs4(AsChar.at(0), AsChar.at(1))
                                             : AsChar.at(0).unicode();
    return QStringLiteral("U+%1").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper();
}

// How a character is named in a message: itself in quotes when it is printable.
QString Named(const QString &AsChar)
{
    // A control character such as U+0007 is named by its code only, so it can't garble the message
    // it appears in.
    const bool bPrintable = AsChar.size() == 2 || AsChar.at(0).isPrint();
    const QString code = CodePoint(AsChar);
    return bPrintable ? QStringLiteral("\"%1\" (%2)").arg(AsChar, code) : code;
}

// The encoding's bytes for text without escapes.
QByteArray EncodeChars(const QString &AsText, TWireCodec ACodec)
{
    if (ACodec == TWireCodec::System) {
        QStringEncoder whole(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray encoded = whole.encode(AsText);
        if (!whole.hasError())
            return encoded;
        // One bad character marks the whole text as failed, so it is encoded again one character
        // at a time. Each gets its own encoder, so that an error can't carry over to the next.
        QByteArray out;
        for (qsizetype i = 0; i < AsText.size();) {
            const QString one = CharAt(AsText, i);
            i += one.size();
            QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
            const QByteArray bytes = encoder.encode(one);
            out += encoder.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes;
        }
        return out;
    }
    QByteArray out;
    out.reserve(AsText.size());
    for (qsizetype i = 0; i < AsText.size();) {
        const QString one = CharAt(AsText, i);
        i += one.size();
        // A surrogate pair fails Carries by its length and becomes a single '?', so the cast sees
        // only codes below 128.
        out += Carries(one, ACodec) ? static_cast<char>(one.at(0).unicode()) : '?';
    }
    return out;
}

// The byte of a "\xHH" escape at AiPos, or -1 when none begins there.
int EscapedByteAt(const QString &AsText, qsizetype AiPos)
{
    // All four characters must be there: "\x4" at the end of the text is no escape.
    if (AiPos + 3 >= AsText.size() || AsText.at(AiPos) != QLatin1Char('\\') ||
        AsText.at(AiPos + 1) != QLatin1Char('x'))
        return -1;
    const int hi = HexDigitValue(AsText.at(AiPos + 2));
    const int lo = HexDigitValue(AsText.at(AiPos + 3));
    // "\x1B" gives 1 * 16 + 11 = 27; the result lies in 0..255, which leaves -1 free to mean no
    // escape.
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool IsEscapedBackslashAt(const QString &AsText, qsizetype AiPos)
{
    return AiPos + 1 < AsText.size() && AsText.at(AiPos) == QLatin1Char('\\') &&
           AsText.at(AiPos + 1) == QLatin1Char('\\');
}

// The backslash is doubled so that TextToWire can't take a received one for the start of an
// escape. Bytes from 0x80 upward have two hexadecimal digits anyway, so they need no padding.
void AppendByte(QString &AOut, uchar AByte)
{
    if (AByte == '\\')
        AOut += QLatin1String("\\\\");
    else if (AByte < 0x80)
        AOut += QLatin1Char(char(AByte));
    else
        AOut += QLatin1String("\\x") + QString::number(AByte, 16).toUpper();
}

// The character of the system encoding that begins at AiPos, taken only when it is one code
// point that encodes back to exactly the bytes it came from; empty otherwise.
QString SystemCharAt(const QByteArray &ABytes, qsizetype AiPos, qsizetype &AiLen)
{
    constexpr qsizetype CMaxCharBytes = 4;
    // The shortest piece is tried first. On success AiLen is the number of bytes used; on failure
    // it means nothing, and the caller moves on by a single byte.
    for (AiLen = 1; AiLen <= CMaxCharBytes && AiPos + AiLen <= ABytes.size(); ++AiLen) {
        const QByteArray piece = ABytes.mid(AiPos, AiLen);
        QStringDecoder decoder(QStringConverter::System,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        const QString one = decoder.decode(piece);
        if (decoder.hasError() || one.isEmpty() || CharAt(one, 0).size() != one.size())
            continue;
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        // Without this comparison, a sequence that decodes but encodes differently would go back
        // to the module as other bytes.
        if (encoder.encode(one) == piece && !encoder.hasError())
            return one;
    }
    return QString();
}

QString SystemWireToText(const QByteArray &ABytes)
{
    // Nearly every reply is valid as a whole: then only backslashes need their escape. The
    // initial byte-order mark is kept, since the decoder would otherwise swallow it.
    QStringDecoder whole(QStringConverter::System, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    QString text = whole.decode(ABytes);
    if (!whole.hasError()) {
        QStringEncoder back(QStringConverter::System, QStringConverter::Flag::Stateless);
        if (back.encode(text) == ABytes && !back.hasError())
            return text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    }
    QString out;
    out.reserve(ABytes.size());
    for (qsizetype i = 0; i < ABytes.size();) {
        const auto b = static_cast<uchar>(ABytes.at(i));
        qsizetype len = 0;
        const QString one = b < 0x80 ? QString() : SystemCharAt(ABytes, i, len);
        if (one.isEmpty()) {
            // Only this one byte is given up, so a character right after it is still found: in
            // UTF-8 the bytes 41 FF E8 BD A6 become "A\xFF车".
            AppendByte(out, b);
            ++i;
        } else {
            out += one;
            i += len;
        }
    }
    return out;
}

} // namespace

QString UnsendableChars(const QString &AsText, TWireCodec ACodec)
{
    QStringList named;
    QStringList seen;
    for (qsizetype i = 0; i < AsText.size();) {
        const QString one = CharAt(AsText, i);
        i += one.size();
        if (Carries(one, ACodec) || seen.contains(one))
            continue;
        seen += one;
        named += Named(one);
    }
    return named.join(QStringLiteral(", "));
}

QByteArray TextToWire(const QString &AsText, TWireCodec ACodec)
{
    if (!AsText.contains(QLatin1Char('\\')))
        return EncodeChars(AsText, ACodec);
    QByteArray out;
    qsizetype literalStart = 0; // characters since the last escape, encoded together
    const auto flush = [&](qsizetype AiEnd) {
        out += EncodeChars(AsText.mid(literalStart, AiEnd - literalStart), ACodec);
    };
    for (qsizetype i = 0; i < AsText.size();) {
        // For "A\x42\\C" the scan flushes "A" at position 1, adds byte 42 and goes on at 5, adds
        // one backslash and goes on at 7; the last flush adds "C". The bytes are 41 42 5C 43.
        const int byte = EscapedByteAt(AsText, i);
        const bool bBackslash = byte < 0 && IsEscapedBackslashAt(AsText, i);
        if (byte < 0 && !bBackslash) {
            ++i;
            continue;
        }
        flush(i);
        out += bBackslash ? '\\' : char(byte);
        // Both characters of a doubled backslash are consumed together, so in "\\x41" the second
        // one can't begin a byte escape: a backslash and the letters x41 go out.
        i += bBackslash ? 2 : 4;
        literalStart = i;
    }
    flush(AsText.size());
    return out;
}

QString WireToText(const QByteArray &ABytes, TWireCodec ACodec)
{
    if (ACodec == TWireCodec::System)
        return SystemWireToText(ABytes);
    // Nearly every datagram is plain ASCII without a backslash (every answer of a search
    // passes here): then it is written in place, one character per byte.
    bool plain = true;
    for (const char b : ABytes)
        plain = plain && static_cast<uchar>(b) < 0x80 && b != '\\';
    if (plain) {
        // The text may start uninitialized because the loop writes exactly one character for each
        // byte, which fills it completely.
        QString out(ABytes.size(), Qt::Uninitialized);
        QChar *to = out.data();
        for (const char b : ABytes)
            *to++ = QChar(static_cast<uchar>(b));
        return out;
    }
    QString out;
    out.reserve(ABytes.size() + 8);
    for (const char b : ABytes)
        AppendByte(out, static_cast<uchar>(b));
    return out;
}

QString BadWireEscape(const QString &AsText)
{
    for (qsizetype i = 0; i < AsText.size(); ++i) {
        if (AsText.at(i) != QLatin1Char('\\'))
            continue;
        if (IsEscapedBackslashAt(AsText, i)) {
            ++i;
            continue;
        }
        if (EscapedByteAt(AsText, i) >= 0) {
            // The loop's own ++i makes the fourth step over "\xHH".
            i += 3;
            continue;
        }
        // This has to come first, since the checks below read the character at i + 1.
        if (i + 1 >= AsText.size())
            return QStringLiteral("a lone backslash ends the text (write \\\\ for one)");
        if (AsText.at(i + 1) == QLatin1Char('x'))
            return QStringLiteral("\\x needs two hexadecimal digits");
        return QStringLiteral("unknown escape \\%1 (write \\\\ for a backslash, \\xHH for a byte)")
            .arg(AsText.at(i + 1));
    }
    return QString();
}
