#pragma once
// Locale identifiers as the language file names its sections (Windows numeric ids: 2052, 1033,
// 1031, ...), and the one table that ties them to Qt locales and legacy code pages.

#include <QLocale>
#include <QString>

constexpr int CLocaleEnglish = 1033;
constexpr int CLocaleChinese = 2052;

struct TLocaleInfo
{
    int iLocaleId;
    QLocale::Language Language;
    QLocale::Territory Territory;
    const char *sCodePage; // the 8-bit encoding a file of that language uses without BOM
};

// The entry of a locale identifier, or nullptr when the table lacks it.
const TLocaleInfo *FindLocaleInfo(int AiLocaleId);
// The identifier of a Qt locale: exact language and territory first, then the language alone;
// 0 when the table knows neither.
int LocaleIdOf(const QLocale &ALocale);
// The language's name as the language itself writes it, with the territory, e.g.
// "Deutsch (Deutschland)"; "Locale <id>" for an identifier the table lacks.
QString LocaleDisplayName(int AiLocaleId);
// The legacy code page of a locale; windows-1252 for one the table lacks.
QByteArray LocaleCodePage(int AiLocaleId);
