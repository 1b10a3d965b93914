#pragma once
// Locale identifiers as the language file names its sections (Windows numeric ids: 2052, 1033,
// 1031, ...), tied to Qt locales and to the ANSI code page a file of that language uses.

#include <QLocale>
#include <QString>

constexpr int CLocaleEnglish = 1033;
constexpr int CLocaleChinese = 2052;

// The identifier of a Qt locale: exact language, script and territory first, then the
// language's usual identifier; 0 when the language has none.
int LocaleIdOf(const QLocale &ALocale);
// The language's name as the language itself writes it, with the territory when the identifier
// names one, e.g. "Deutsch (Deutschland)"; "Locale <id>" only for an identifier of no language.
QString LocaleDisplayName(int AiLocaleId);
// The Windows ANSI code page of a locale (874, 932, 936, 949, 950, 1250 to 1258); 0 for a
// language written only in Unicode and for an unknown identifier.
int LocaleAnsiCodePage(int AiLocaleId);
// The converter name of that code page ("windows-1250", "GBK", ...); windows-1252 when the
// locale has none, which is what a Western system reads such a file in.
QByteArray LocaleCodePage(int AiLocaleId);
