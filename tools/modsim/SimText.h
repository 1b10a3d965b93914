#pragma once
// Text rules of the module protocol as the simulated module sees them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace SimText {

// A value is quoted when it holds a double quote, a comma or a character from 1 to 32; inside
// the quotes a double quote is doubled. This is how the tool joins values, so replies look alike.
QString quoteValue(const QString &value);
QString joinValues(const QStringList &values);

// Splits a save's parameter text at commas; a value that begins with a double quote runs to the
// matching quote and a doubled quote inside stands for one. Blanks around values are dropped.
QStringList splitValues(const QString &text);

// Raw bytes to text one byte per character, so no byte is lost on the way to a value.
inline QString fromWire(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}
inline QByteArray toWire(const QString &text)
{
    return text.toLatin1();
}

// Printable form of bytes from the wire for the log: controls and high bytes as escapes.
QString escaped(const QByteArray &bytes);

} // namespace SimText
