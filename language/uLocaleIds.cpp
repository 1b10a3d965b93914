/*
 * Translates between Windows locale identifiers and QLocale, and gives an identifier its display
 * name and its code page. Two constant tables carry the knowledge: one row per primary language,
 * and one row per full identifier where territory or script matter. Lookups by identifier ask the
 * territory table first and fall back on the primary language, so a sub-language that is not
 * listed still gets its language's answer. The way back, from a QLocale to an identifier, goes
 * from the closest match to the loosest. Nothing here keeps state, and an unknown locale yields a
 * fallback value, not an error.
 */
#include "language/uLocaleIds.h"

namespace {

using L = QLocale;

// A locale identifier is (sub-language << 10) | primary language. The primary language gives
// the language, its code page and its usual identifier; the sub-language only the territory
// (and, for a few languages, the script and therefore the code page).
struct TPrimary
{
    // The low ten bits of an identifier, the part FindPrimary compares. The values must stay
    // unique, since the first matching row ends the search.
    int iPrimary;
    QLocale::Language Language;
    // The full identifier LocaleIdOf returns for a language that has no row in the territory
    // table, and the one for which LocaleDisplayName dares to add a territory. Mostly it is 1024
    // plus the primary language, but Chinese has 2 * 1024 + 4 = 2052 and Spanish 3 * 1024 + 10 =
    // 3082.
    int iDefaultId;
    int iCodePage; // 0: written only in Unicode
};

// A row here overrides what the primary language alone would say. Croatian, Serbian and Bosnian
// need this: they share the primary language 0x1A, whose own row is Croatian, so 2074 is known as
// Serbian only through its row here.
struct TTerritory
{
    // Two identifiers may name the same language and territory, as 3082 and 1034 do for Spanish in
    // Spain. Both are recognised by number, but LocaleIdOf gives the one listed first.
    int iLocaleId;
    QLocale::Language Language;
    // AnyScript leaves the script to Qt and matches every script in LocaleIdOf. A row names its
    // script where the language is written in more than one: 1091 is Uzbek in Latin letters, 2115
    // in Cyrillic.
    QLocale::Script Script;
    QLocale::Territory Territory;
    int iCodePage; // 0: the primary language's
};

// clang-format off
const TPrimary CPrimaries[] = {
    {0x01, L::Arabic, 1025, 1256},      {0x02, L::Bulgarian, 1026, 1251},
    {0x03, L::Catalan, 1027, 1252},     {0x04, L::Chinese, 2052, 936},
    {0x05, L::Czech, 1029, 1250},       {0x06, L::Danish, 1030, 1252},
    {0x07, L::German, 1031, 1252},      {0x08, L::Greek, 1032, 1253},
    {0x09, L::English, 1033, 1252},     {0x0A, L::Spanish, 3082, 1252},
    {0x0B, L::Finnish, 1035, 1252},     {0x0C, L::French, 1036, 1252},
    {0x0D, L::Hebrew, 1037, 1255},      {0x0E, L::Hungarian, 1038, 1250},
    {0x0F, L::Icelandic, 1039, 1252},   {0x10, L::Italian, 1040, 1252},
    {0x11, L::Japanese, 1041, 932},     {0x12, L::Korean, 1042, 949},
    {0x13, L::Dutch, 1043, 1252},       {0x14, L::NorwegianBokmal, 1044, 1252},
    {0x15, L::Polish, 1045, 1250},      {0x16, L::Portuguese, 1046, 1252},
    {0x17, L::Romansh, 1047, 1252},     {0x18, L::Romanian, 1048, 1250},
    {0x19, L::Russian, 1049, 1251},     {0x1A, L::Croatian, 1050, 1250},
    {0x1B, L::Slovak, 1051, 1250},      {0x1C, L::Albanian, 1052, 1250},
    {0x1D, L::Swedish, 1053, 1252},     {0x1E, L::Thai, 1054, 874},
    {0x1F, L::Turkish, 1055, 1254},     {0x20, L::Urdu, 1056, 1256},
    {0x21, L::Indonesian, 1057, 1252},  {0x22, L::Ukrainian, 1058, 1251},
    {0x23, L::Belarusian, 1059, 1251},  {0x24, L::Slovenian, 1060, 1250},
    {0x25, L::Estonian, 1061, 1257},    {0x26, L::Latvian, 1062, 1257},
    {0x27, L::Lithuanian, 1063, 1257},  {0x28, L::Tajik, 1064, 1251},
    {0x29, L::Persian, 1065, 1256},     {0x2A, L::Vietnamese, 1066, 1258},
    {0x2B, L::Armenian, 1067, 0},       {0x2C, L::Azerbaijani, 1068, 1254},
    {0x2D, L::Basque, 1069, 1252},      {0x2E, L::UpperSorbian, 1070, 1252},
    {0x2F, L::Macedonian, 1071, 1251},  {0x32, L::Tswana, 1074, 1252},
    {0x34, L::Xhosa, 1076, 1252},       {0x35, L::Zulu, 1077, 1252},
    {0x36, L::Afrikaans, 1078, 1252},   {0x37, L::Georgian, 1079, 0},
    {0x38, L::Faroese, 1080, 1252},     {0x39, L::Hindi, 1081, 0},
    {0x3A, L::Maltese, 1082, 0},        {0x3B, L::NorthernSami, 1083, 1252},
    {0x3C, L::Irish, 2108, 1252},       {0x3E, L::Malay, 1086, 1252},
    {0x3F, L::Kazakh, 1087, 1251},      {0x40, L::Kyrgyz, 1088, 1251},
    {0x41, L::Swahili, 1089, 1252},     {0x42, L::Turkmen, 1090, 1250},
    {0x43, L::Uzbek, 1091, 1254},       {0x44, L::Tatar, 1092, 1251},
    {0x45, L::Bangla, 1093, 0},         {0x46, L::Punjabi, 1094, 0},
    {0x47, L::Gujarati, 1095, 0},       {0x48, L::Odia, 1096, 0},
    {0x49, L::Tamil, 1097, 0},          {0x4A, L::Telugu, 1098, 0},
    {0x4B, L::Kannada, 1099, 0},        {0x4C, L::Malayalam, 1100, 0},
    {0x4D, L::Assamese, 1101, 0},       {0x4E, L::Marathi, 1102, 0},
    {0x4F, L::Sanskrit, 1103, 0},       {0x50, L::Mongolian, 1104, 1251},
    {0x51, L::Tibetan, 1105, 0},        {0x52, L::Welsh, 1106, 1252},
    {0x53, L::Khmer, 1107, 0},          {0x54, L::Lao, 1108, 0},
    {0x56, L::Galician, 1110, 1252},    {0x57, L::Konkani, 1111, 0},
    {0x5A, L::Syriac, 1114, 0},         {0x5B, L::Sinhala, 1115, 0},
    {0x5E, L::Amharic, 1118, 0},        {0x61, L::Nepali, 1121, 0},
    {0x62, L::WesternFrisian, 1122, 1252}, {0x63, L::Pashto, 1123, 0},
    {0x64, L::Filipino, 1124, 1252},    {0x65, L::Divehi, 1125, 0},
    {0x68, L::Hausa, 1128, 1252},       {0x6A, L::Yoruba, 1130, 1252},
    {0x6B, L::Quechua, 1131, 1252},     {0x6C, L::NorthernSotho, 1132, 1252},
    {0x6D, L::Bashkir, 1133, 1251},     {0x6E, L::Luxembourgish, 1134, 1252},
    {0x6F, L::Kalaallisut, 1135, 1252}, {0x70, L::Igbo, 1136, 1252},
    {0x78, L::SichuanYi, 1144, 0},      {0x7E, L::Breton, 1150, 1252},
    {0x80, L::Uyghur, 1152, 1256},      {0x81, L::Maori, 1153, 0},
    {0x82, L::Occitan, 1154, 1252},     {0x83, L::Corsican, 1155, 1252},
    {0x84, L::SwissGerman, 1156, 1252}, {0x85, L::Sakha, 1157, 1251},
    {0x87, L::Kinyarwanda, 1159, 1252}, {0x88, L::Wolof, 1160, 1252},
    {0x8C, L::Persian, 1164, 1256},
};

// Identifiers whose sub-language names a territory. For each language its usual identifier
// comes first, so a locale matched by language alone finds it.
const TTerritory CTerritories[] = {
    {2052, L::Chinese, L::SimplifiedChineseScript, L::China, 936},
    {1028, L::Chinese, L::TraditionalChineseScript, L::Taiwan, 950},
    {3076, L::Chinese, L::TraditionalChineseScript, L::HongKong, 950},
    {4100, L::Chinese, L::SimplifiedChineseScript, L::Singapore, 936},
    {5124, L::Chinese, L::TraditionalChineseScript, L::Macao, 950},
    {1033, L::English, L::AnyScript, L::UnitedStates, 0},
    {2057, L::English, L::AnyScript, L::UnitedKingdom, 0},
    {3081, L::English, L::AnyScript, L::Australia, 0},
    {4105, L::English, L::AnyScript, L::Canada, 0},
    {5129, L::English, L::AnyScript, L::NewZealand, 0},
    {6153, L::English, L::AnyScript, L::Ireland, 0},
    {7177, L::English, L::AnyScript, L::SouthAfrica, 0},
    {8201, L::English, L::AnyScript, L::Jamaica, 0},
    {10249, L::English, L::AnyScript, L::Belize, 0},
    {11273, L::English, L::AnyScript, L::TrinidadAndTobago, 0},
    {12297, L::English, L::AnyScript, L::Zimbabwe, 0},
    {13321, L::English, L::AnyScript, L::Philippines, 0},
    {16393, L::English, L::AnyScript, L::India, 0},
    {17417, L::English, L::AnyScript, L::Malaysia, 0},
    {18441, L::English, L::AnyScript, L::Singapore, 0},
    {3082, L::Spanish, L::AnyScript, L::Spain, 0},
    {1034, L::Spanish, L::AnyScript, L::Spain, 0},
    {2058, L::Spanish, L::AnyScript, L::Mexico, 0},
    {4106, L::Spanish, L::AnyScript, L::Guatemala, 0},
    {5130, L::Spanish, L::AnyScript, L::CostaRica, 0},
    {6154, L::Spanish, L::AnyScript, L::Panama, 0},
    {7178, L::Spanish, L::AnyScript, L::DominicanRepublic, 0},
    {8202, L::Spanish, L::AnyScript, L::Venezuela, 0},
    {9226, L::Spanish, L::AnyScript, L::Colombia, 0},
    {10250, L::Spanish, L::AnyScript, L::Peru, 0},
    {11274, L::Spanish, L::AnyScript, L::Argentina, 0},
    {12298, L::Spanish, L::AnyScript, L::Ecuador, 0},
    {13322, L::Spanish, L::AnyScript, L::Chile, 0},
    {14346, L::Spanish, L::AnyScript, L::Uruguay, 0},
    {15370, L::Spanish, L::AnyScript, L::Paraguay, 0},
    {16394, L::Spanish, L::AnyScript, L::Bolivia, 0},
    {17418, L::Spanish, L::AnyScript, L::ElSalvador, 0},
    {18442, L::Spanish, L::AnyScript, L::Honduras, 0},
    {19466, L::Spanish, L::AnyScript, L::Nicaragua, 0},
    {20490, L::Spanish, L::AnyScript, L::PuertoRico, 0},
    {21514, L::Spanish, L::AnyScript, L::UnitedStates, 0},
    {1036, L::French, L::AnyScript, L::France, 0},
    {2060, L::French, L::AnyScript, L::Belgium, 0},
    {3084, L::French, L::AnyScript, L::Canada, 0},
    {4108, L::French, L::AnyScript, L::Switzerland, 0},
    {5132, L::French, L::AnyScript, L::Luxembourg, 0},
    {6156, L::French, L::AnyScript, L::Monaco, 0},
    {1031, L::German, L::AnyScript, L::Germany, 0},
    {2055, L::German, L::AnyScript, L::Switzerland, 0},
    {3079, L::German, L::AnyScript, L::Austria, 0},
    {4103, L::German, L::AnyScript, L::Luxembourg, 0},
    {5127, L::German, L::AnyScript, L::Liechtenstein, 0},
    {1046, L::Portuguese, L::AnyScript, L::Brazil, 0},
    {2070, L::Portuguese, L::AnyScript, L::Portugal, 0},
    {1040, L::Italian, L::AnyScript, L::Italy, 0},
    {2064, L::Italian, L::AnyScript, L::Switzerland, 0},
    {1043, L::Dutch, L::AnyScript, L::Netherlands, 0},
    {2067, L::Dutch, L::AnyScript, L::Belgium, 0},
    {1053, L::Swedish, L::AnyScript, L::Sweden, 0},
    {2077, L::Swedish, L::AnyScript, L::Finland, 0},
    {1044, L::NorwegianBokmal, L::AnyScript, L::Norway, 0},
    {2068, L::NorwegianNynorsk, L::AnyScript, L::Norway, 0},
    {1025, L::Arabic, L::AnyScript, L::SaudiArabia, 0},
    {2049, L::Arabic, L::AnyScript, L::Iraq, 0},
    {3073, L::Arabic, L::AnyScript, L::Egypt, 0},
    {4097, L::Arabic, L::AnyScript, L::Libya, 0},
    {5121, L::Arabic, L::AnyScript, L::Algeria, 0},
    {6145, L::Arabic, L::AnyScript, L::Morocco, 0},
    {7169, L::Arabic, L::AnyScript, L::Tunisia, 0},
    {8193, L::Arabic, L::AnyScript, L::Oman, 0},
    {9217, L::Arabic, L::AnyScript, L::Yemen, 0},
    {10241, L::Arabic, L::AnyScript, L::Syria, 0},
    {11265, L::Arabic, L::AnyScript, L::Jordan, 0},
    {12289, L::Arabic, L::AnyScript, L::Lebanon, 0},
    {13313, L::Arabic, L::AnyScript, L::Kuwait, 0},
    {14337, L::Arabic, L::AnyScript, L::UnitedArabEmirates, 0},
    {15361, L::Arabic, L::AnyScript, L::Bahrain, 0},
    {16385, L::Arabic, L::AnyScript, L::Qatar, 0},
    {1050, L::Croatian, L::AnyScript, L::Croatia, 0},
    {4122, L::Croatian, L::AnyScript, L::BosniaAndHerzegovina, 0},
    {10266, L::Serbian, L::CyrillicScript, L::Serbia, 1251},
    {9242, L::Serbian, L::LatinScript, L::Serbia, 1250},
    {2074, L::Serbian, L::LatinScript, L::Serbia, 1250},
    {3098, L::Serbian, L::CyrillicScript, L::Serbia, 1251},
    {6170, L::Serbian, L::LatinScript, L::BosniaAndHerzegovina, 1250},
    {7194, L::Serbian, L::CyrillicScript, L::BosniaAndHerzegovina, 1251},
    {11290, L::Serbian, L::LatinScript, L::Montenegro, 1250},
    {12314, L::Serbian, L::CyrillicScript, L::Montenegro, 1251},
    {5146, L::Bosnian, L::LatinScript, L::BosniaAndHerzegovina, 1250},
    {8218, L::Bosnian, L::CyrillicScript, L::BosniaAndHerzegovina, 1251},
    {1068, L::Azerbaijani, L::LatinScript, L::Azerbaijan, 1254},
    {2092, L::Azerbaijani, L::CyrillicScript, L::Azerbaijan, 1251},
    {1091, L::Uzbek, L::LatinScript, L::Uzbekistan, 1254},
    {2115, L::Uzbek, L::CyrillicScript, L::Uzbekistan, 1251},
    {1086, L::Malay, L::AnyScript, L::Malaysia, 0},
    {2110, L::Malay, L::AnyScript, L::Brunei, 0},
    {1049, L::Russian, L::AnyScript, L::Russia, 0},
    {2073, L::Russian, L::AnyScript, L::Moldova, 0},
    {1048, L::Romanian, L::AnyScript, L::Romania, 0},
    {2072, L::Romanian, L::AnyScript, L::Moldova, 0},
    {1065, L::Persian, L::AnyScript, L::Iran, 0},
    {1164, L::Persian, L::AnyScript, L::Afghanistan, 0},
    {1104, L::Mongolian, L::CyrillicScript, L::Mongolia, 1251},
    {2128, L::Mongolian, L::MongolianScript, L::China, 0},
    {2108, L::Irish, L::AnyScript, L::Ireland, 0},
    {1056, L::Urdu, L::AnyScript, L::Pakistan, 0},
    {2080, L::Urdu, L::AnyScript, L::India, 0},
    {1094, L::Punjabi, L::GurmukhiScript, L::India, 0},
    {2118, L::Punjabi, L::ArabicScript, L::Pakistan, 0},
    {1093, L::Bangla, L::AnyScript, L::India, 0},
    {2117, L::Bangla, L::AnyScript, L::Bangladesh, 0},
};
// clang-format on

const TTerritory *FindTerritory(int AiLocaleId)
{
    // Compares the whole number, so an identifier with a sort order in its upper bits is not found
    // here and is handled by its primary language.
    for (const TTerritory &t : CTerritories)
        if (t.iLocaleId == AiLocaleId)
            return &t;
    return nullptr;
}

const TPrimary *FindPrimary(int AiLocaleId)
{
    // Identifiers are 16 bits; a sort order in the bits above does not change the language.
    if (AiLocaleId <= 0 || AiLocaleId > 0xFFFFF)
        return nullptr;
    // The mask drops the sub-language and the sort order: 3079 is 3 * 1024 + 7 and gives 7,
    // German, and so does 0x10407.
    const int primary = AiLocaleId & 0x3FF;
    for (const TPrimary &p : CPrimaries)
        if (p.iPrimary == primary)
            return &p;
    return nullptr;
}

// A QLocale made for a language without data stands for some other language, and its native name
// would be that of the wrong one. Comparing the languages catches this, and an empty name takes
// the same way out.
QString NativeLanguageName(const QLocale &ALocale, QLocale::Language ALanguage)
{
    // Qt lacks the data of a few languages: their English name then.
    const QString name = ALocale.language() == ALanguage ? ALocale.nativeLanguageName() : QString();
    return name.isEmpty() ? QLocale::languageToString(ALanguage) : name;
}

// Same check as for the language: Qt may know the language but not in this territory, and the
// locale then stands for another territory. The English name of the wanted territory is used in
// that case.
QString NativeTerritoryName(const QLocale &ALocale, QLocale::Territory ATerritory)
{
    const QString name =
        ALocale.territory() == ATerritory ? ALocale.nativeTerritoryName() : QString();
    return name.isEmpty() ? QLocale::territoryToString(ATerritory) : name;
}

} // namespace

int LocaleIdOf(const QLocale &ALocale)
{
    // First pass, the closest match: language and territory must agree, and the script too where
    // the row names one. German in Austria gives 3079. Serbian in Serbia written in Latin letters
    // passes over 10266, which is Cyrillic, and gives 9242.
    for (const TTerritory &t : CTerritories)
        if (t.Language == ALocale.language() && t.Territory == ALocale.territory() &&
            (t.Script == QLocale::AnyScript || t.Script == ALocale.script()))
            return t.iLocaleId;
    // Traditional script without a listed territory still means Taiwan's texts, not China's.
    if (ALocale.language() == QLocale::Chinese &&
        ALocale.script() == QLocale::TraditionalChineseScript)
        return 1028;
    // Second pass, by language alone: the first row of the language wins, so the order of the
    // table decides. German in Belgium has no row and gives 1031. The test for traditional script
    // has to come before this, since the first Chinese row is 2052.
    for (const TTerritory &t : CTerritories)
        if (t.Language == ALocale.language())
            return t.iLocaleId;
    // Last pass, for languages without any row in the territory table: Polish is found only here
    // and gives 1045.
    for (const TPrimary &p : CPrimaries)
        if (p.Language == ALocale.language())
            return p.iDefaultId;
    // No table knows the language. 0 is no valid identifier; FindPrimary turns it down as well.
    return 0;
}

QString LocaleDisplayName(int AiLocaleId)
{
    // A listed identifier gets language and territory, each in its own language where Qt has the
    // name: 1031 becomes "Deutsch (Deutschland)".
    if (const TTerritory *t = FindTerritory(AiLocaleId)) {
        // The script has to go in with the rest, or the two Serbian or Uzbek variants would give
        // the same locale and the same name.
        const QLocale locale(t->Language, t->Script, t->Territory);
        return QStringLiteral("%1 (%2)").arg(NativeLanguageName(locale, t->Language),
                                             NativeTerritoryName(locale, t->Territory));
    }
    const TPrimary *p = FindPrimary(AiLocaleId);
    // Zero, negative and oversized numbers end here, and so do primary languages without a row:
    // 127 becomes "Locale 127".
    if (p == nullptr)
        return QStringLiteral("Locale %1").arg(AiLocaleId);
    // Only the language is given, so Qt chooses the territory it takes as usual for it; the last
    // line of this function shows that one.
    const QLocale locale(p->Language);
    // Polish shows both outcomes: 1045 is the usual identifier and gets its territory, while 2069,
    // which is 2 * 1024 + 21, has the same primary language but no row, and shows the language
    // alone.
    const QString language = NativeLanguageName(locale, p->Language);
    // The usual identifier names the language's home territory; another sub-language that the
    // table does not list would get a wrong territory, so it shows the language alone.
    if (AiLocaleId != p->iDefaultId || locale.language() != p->Language)
        return language;
    // The territory comes from the locale itself, so the comparison in NativeTerritoryName holds,
    // and the English name is used only when Qt has no native one. Both names are filled in by one
    // call, so a marker inside the first could not be replaced by the second.
    return QStringLiteral("%1 (%2)").arg(language, NativeTerritoryName(locale, locale.territory()));
}

int LocaleAnsiCodePage(int AiLocaleId)
{
    // The territory's code page goes first because the script can change it: 2092, Azerbaijani in
    // Cyrillic, gives 1251 although the language's own row says 1254. A row with 0 passes the
    // question on: 1033 has a row but takes its 1252 from English.
    const TTerritory *t = FindTerritory(AiLocaleId);
    if (t != nullptr && t->iCodePage != 0)
        return t->iCodePage;
    const TPrimary *p = FindPrimary(AiLocaleId);
    // 0 has two meanings for the caller: the identifier is unknown, or the language is written
    // only in Unicode, like Hindi (1081).
    return p != nullptr ? p->iCodePage : 0;
}

QByteArray LocaleCodePage(int AiLocaleId)
{
    const int codePage = LocaleAnsiCodePage(AiLocaleId);
    // Turns the number into an encoding name and always gives one, also for identifiers that have
    // no code page.
    switch (codePage) {
    case 0:
        // Unknown identifiers and languages written only in Unicode both end here, so a caller
        // that must tell them from Western European ones has to ask LocaleAnsiCodePage.
        return QByteArrayLiteral("windows-1252");
    case 936:
        // The one code page whose name is not built from its number; 2052 and 4100 come here.
        return QByteArrayLiteral("GBK");
    default:
        // The number goes into the name as it is: 1049 has 1251 and gives "windows-1251", 1028 has
        // 950 and gives "windows-950". A new code page in the tables needs no case here as long as
        // its name follows this pattern.
        return QByteArrayLiteral("windows-") + QByteArray::number(codePage);
    }
}
