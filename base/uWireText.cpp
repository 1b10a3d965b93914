#include "base/uWireText.h"

#include <QStringEncoder>
#include <QStringList>

namespace {

// One character of AsText at AiPos: a surrogate pair is taken whole.
QString CharAt(const QString &AsText, qsizetype AiPos)
{
    const QChar c = AsText.at(AiPos);
    if (c.isHighSurrogate() && AiPos + 1 < AsText.size() && AsText.at(AiPos + 1).isLowSurrogate())
        return AsText.mid(AiPos, 2);
    return QString(c);
}

bool Carries(const QString &AsChar, TWireCodec ACodec)
{
    if (ACodec == TWireCodec::Ascii)
        return AsChar.size() == 1 && AsChar.at(0).unicode() < 128;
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
    const bool bPrintable = AsChar.size() == 2 || AsChar.at(0).isPrint();
    const QString code = CodePoint(AsChar);
    return bPrintable ? QStringLiteral("\"%1\" (%2)").arg(AsChar, code) : code;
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
    if (ACodec == TWireCodec::System) {
        QStringEncoder whole(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray encoded = whole.encode(AsText);
        if (!whole.hasError())
            return encoded;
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
        out += Carries(one, ACodec) ? static_cast<char>(one.at(0).unicode()) : '?';
    }
    return out;
}

QString WireToText(const QByteArray &ABytes)
{
    // Written in place: every datagram of a search passes here, some twice.
    QString out(ABytes.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const char b : ABytes) {
        const auto u = static_cast<unsigned char>(b);
        *to++ = u < 128 ? QChar(u) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}
