#pragma once
// Text tests and edits; comparisons are case-sensitive unless said otherwise.

#include <QString>
#include <QStringList>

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
