#pragma once
// Shared free helpers: file paths, text tests and edits, bytes and hexadecimal text, address
// tests, and a wait that keeps the event loop running. None of them keeps state.
// Operating-system specific helpers live in uProFun.h.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// Raised by conversions of malformed text (HexStrToBytes).
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Paths of the tool's files, all in the folder of the running executable.
QString GetAppPath(); // with a trailing '/'
QString GetCfgIniFile();
QString GetLanguageIniFile();
QString GetDbFile();
QString GetOldDbFile();

// Text tests and edits; comparisons are case-sensitive unless said otherwise.
bool StrContains(const QString &AsStr, const QString &AsSubStr); // false for an empty AsSubStr
QString StrRemove(const QString &AsStr, const QString &AsSub);
QString StrRemoveAll(const QString &AsStr, const QStringList &ASubs);
// True when AsStr begins (ends) with the prefix (suffix); with AbCut the match is removed from
// AsStr. AbIgnoreCase compares both upper-cased.
bool StrStartsWith(QString &AsStr, const QString &AsPrefix, bool AbCut = false,
                   bool AbIgnoreCase = false);
bool StrEndsWith(QString &AsStr, const QString &AsSuffix, bool AbCut = false,
                 bool AbIgnoreCase = false);
// Pieces separated by ADelimiter or by runs of characters with codes 1..32; no quoting.
// Blanks around delimiters are skipped; two delimiters in a row give an empty piece, a trailing
// delimiter as the very last character an empty last piece; an empty or all-blank text gives
// no piece.
QStringList SplitStr(const QString &AsText, QChar ADelimiter);

// Integer reading as the settings and address tests use it: optional sign, decimal digits, or
// hexadecimal digits after "$" or "0x". False for anything else (no blanks allowed).
bool TryStrToInt(const QString &AsText, qint64 &AValue);

// Bytes and hexadecimal text; hexadecimal digits are produced in upper case.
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

// Address tests.
bool IsMacStr(const QString &AsText, const QString &AsPrefix = QString());
bool IsIPv4Str(const QString &AsText);

// Returns after AiMs milliseconds, running the event loop meanwhile (nested calls allowed).
void DelayMs(int AiMs);
// How many DelayMs calls are waiting right now on this thread. Whoever is on the stack below a
// waiting DelayMs (a transceiver in its send) must not be destroyed until this drops to 0.
int DelayMsDepth();
