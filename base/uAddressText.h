#pragma once
// Tests of address texts.

#include <QString>
#include <QStringView>

// Twelve hexadecimal digits beginning with AsPrefix.
bool IsMacStr(const QString &AsText, const QString &AsPrefix = QString());
bool IsIPv4Str(const QString &AsText);
// Strictly "a.b.c.d": four decimal numbers 0..255 without sign, blanks or leading zeros. Forms
// that other parsers read differently ("010" octal, "0x0A", "$0A", " 10") are refused, so that
// an address typed by the user means one thing everywhere it goes.
bool IsDottedIPv4(const QString &AsText);
// The address of a text IsDottedIPv4 accepts, in host order; false (AValue untouched) otherwise.
bool DottedIPv4Value(QStringView AText, quint32 &AValue);
// An address in host order as "a.b.c.d", the form QHostAddress::toString gives.
QString IPv4Text(quint32 AAddress);
