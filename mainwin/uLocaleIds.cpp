/*
 * Answers lookups from one table, by identifier or by Qt locale. Each search runs from the top and
 * stops at the first match, so the row order decides which territory stands for a language when
 * only the language fits. Identifiers the table lacks still get a usable display name and code
 * page.
 */
#include "mainwin/uLocaleIds.h"

#include <iterator>

namespace {
// clang-format off
const TLocaleInfo CLocales[] = {
    {1028, QLocale::Chinese,    QLocale::Taiwan,        "Big5"},
    {1031, QLocale::German,     QLocale::Germany,       "windows-1252"},
    {1033, QLocale::English,    QLocale::UnitedStates,  "windows-1252"},
    {1036, QLocale::French,     QLocale::France,        "windows-1252"},
    {1040, QLocale::Italian,    QLocale::Italy,         "windows-1252"},
    {1041, QLocale::Japanese,   QLocale::Japan,         "Shift_JIS"},
    {1042, QLocale::Korean,     QLocale::SouthKorea,    "EUC-KR"},
    {1043, QLocale::Dutch,      QLocale::Netherlands,   "windows-1252"},
    {1045, QLocale::Polish,     QLocale::Poland,        "windows-1250"},
    {1046, QLocale::Portuguese, QLocale::Brazil,        "windows-1252"},
    {1049, QLocale::Russian,    QLocale::Russia,        "windows-1251"},
    {1055, QLocale::Turkish,    QLocale::Turkey,        "windows-1254"},
    {1066, QLocale::Vietnamese, QLocale::Vietnam,       "windows-1258"},
    {2052, QLocale::Chinese,    QLocale::China,         "GBK"},
    {2057, QLocale::English,    QLocale::UnitedKingdom, "windows-1252"},
    {2070, QLocale::Portuguese, QLocale::Portugal,      "windows-1252"},
    {3076, QLocale::Chinese,    QLocale::HongKong,      "Big5"},
    {3082, QLocale::Spanish,    QLocale::Spain,         "windows-1252"},
};
// clang-format on
} // namespace

const TLocaleInfo *FindLocaleInfo(int AiLocaleId)
{
    // The result points into the constant table: it stays valid for the whole run and must not be
    // freed.
    for (const TLocaleInfo &info : CLocales)
        if (info.iLocaleId == AiLocaleId)
            return &info;
    return nullptr;
}

int LocaleIdOf(const QLocale &ALocale)
{
    for (const TLocaleInfo &info : CLocales)
        if (info.Language == ALocale.language() && info.Territory == ALocale.territory())
            return info.iLocaleId;
    // Traditional script without a listed territory still means Taiwan's texts, not China's.
    if (ALocale.language() == QLocale::Chinese &&
        ALocale.script() == QLocale::TraditionalChineseScript)
        return 1028;
    // The first row of the language wins: English (Australia) gives 1033, because that row stands
    // before 2057. Moving rows changes such results.
    for (const TLocaleInfo &info : CLocales)
        if (info.Language == ALocale.language())
            return info.iLocaleId;
    return 0;
}

QString LocaleDisplayName(int AiLocaleId)
{
    const TLocaleInfo *info = FindLocaleInfo(AiLocaleId);
    if (info == nullptr)
        return QStringLiteral("Locale %1").arg(AiLocaleId);
    // The territory separates rows that share a language, such as 1033 and 2057.
    const QLocale locale(info->Language, info->Territory);
    return QStringLiteral("%1 (%2)").arg(locale.nativeLanguageName(), locale.nativeTerritoryName());
}

QByteArray LocaleCodePage(int AiLocaleId)
{
    const TLocaleInfo *info = FindLocaleInfo(AiLocaleId);
    // The name is never empty: 1049 gives windows-1251, while an unlisted 9999, or the 0 that
    // DecodeBySection passes for a section without a number, gives windows-1252.
    return QByteArray(info != nullptr ? info->sCodePage : "windows-1252");
}
