#pragma once
// Resource strings: named texts with a built-in English text, translated at run time.
// A resource string is declared where it is used:
//     VANTA_RESSTR(resQueryFail, "Query failure")
// and read with GetResStr(resQueryFail).

#include <QString>

struct TResStr
{
    const char *sName; // the key under which translations are kept
    const char *sText; // built-in English text
};

#define VANTA_RESSTR(name, text) inline constexpr TResStr name{#name, text};

// The text in the current interface language: the translation when one is set, else the
// built-in text.
QString GetResStr(const TResStr &ARes);

// Translations, by resource name. An empty text removes the translation.
void SetResStrTranslation(const QString &AsName, const QString &AsText);
void ClearResStrTranslations();
