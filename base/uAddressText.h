#pragma once
// Tests of address texts.

#include <QString>

// Twelve hexadecimal digits beginning with AsPrefix.
bool IsMacStr(const QString &AsText, const QString &AsPrefix = QString());
bool IsIPv4Str(const QString &AsText);
