#pragma once
// Bytes and hexadecimal text, and text through the locale's 8-bit encoding.

#include <QByteArray>
#include <QString>
#include <stdexcept>

// Raised by conversions of malformed text (HexStrToBytes).
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Hexadecimal digits are produced in upper case.
QString BytesToAnsiStr(const char *ABuf, int ACount); // each byte decoded on its own
QString BufToHexStr(const char *ABuf, int ACount, const QString &ASep);
QString BytesToHexStr(const QByteArray &ABytes, const QString &ASep);
// Blanks are removed, an odd last digit ignored; a pair that is not hexadecimal raises
// EConvertError.
QByteArray HexStrToBytes(const QString &AsText);

// Conversions through the locale's 8-bit encoding (the "system code page"); characters the
// encoding cannot hold become its replacement character.
QByteArray StrToAnsi(const QString &AsText);
QString AnsiToStr(const QByteArray &ABytes);
