#pragma once
// Tests of address texts.

#include <QString>

// Twelve hexadecimal digits beginning with AsPrefix.
bool IsMacStr(const QString &AsText, const QString &AsPrefix = QString());
bool IsIPv4Str(const QString &AsText);
// Strictly "a.b.c.d": four decimal numbers 0..255 without sign, blanks or leading zeros. Forms
// that other parsers read differently ("010" octal, "0x0A", "$0A", " 10") are refused, so that
// an address typed by the user means one thing everywhere it goes.
bool IsDottedIPv4(const QString &AsText);
