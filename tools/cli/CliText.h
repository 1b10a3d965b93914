#pragma once
// Text helpers of the command line: escape sequences typed by the user, received text made safe
// for a terminal line, and the forms of a module address.

#include "base/uWireText.h"

#include <QByteArray>
#include <QString>

// The bytes of a typed text: \r, \n, \t, \\ and \xHH (two hexadecimal digits, that very
// byte) are interpreted, every other character is encoded as ACodec carries it. False, with the
// reason in AsError, for any other backslash sequence (a typo never goes out to a module) and
// for characters ACodec cannot carry (they are named).
bool DecodeCliEscapes(const QString &AsText, TWireCodec ACodec, QByteArray &AOut, QString &AsError);

// One line for a terminal or a script: backslash, CR, LF, tab and other control characters
// become escape sequences (the reverse of DecodeCliEscapes).
QString EscapeForLine(const QString &AsText);

// An AT command typed without a line end gets CR LF, as the modules expect; anything else
// ("+++", "a", text that already ends in CR or LF) goes out as typed.
QByteArray WithAtLineEnd(const QByteArray &AText);

// An IPv4 address in plain dotted form ("10.0.0.2": four decimal numbers up to 255, no leading
// zeros, no blanks); empty for anything else. Other forms are refused rather than guessed:
// "010" is octal to some tools and decimal to others.
QString PlainIPv4(const QString &AsText);

// "02A5C0000001", "02:a5:c0:00:00:01" or "02-A5-C0-00-00-01" as 12 upper-case hexadecimal
// digits; empty when the text is no MAC address.
QString NormalizeMac(const QString &AsText);
