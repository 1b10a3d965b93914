/*
 * Reads and writes one integer of the "System" section; a missing key reads as -1, the value the
 * field starts with.
 */
#include "store/uIniSys.h"

#include "store/uIniFile.h"

namespace {
const QString CSection = QStringLiteral("System");
const QString CKeyLocale = QStringLiteral("Locale");
} // namespace

void TIniSys::LoadSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    FSystemLocale = AIniFile->ReadInteger(CSection, CKeyLocale, -1);
}

void TIniSys::SaveSettings(TIniFile *AIniFile)
{
    if (!AIniFile)
        return;
    AIniFile->WriteInteger(CSection, CKeyLocale, FSystemLocale);
}
