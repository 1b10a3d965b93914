/*
 * Wraps the virtual load and save in a TIniFile that lives for one call.
 */
#include "store/uIniSettings.h"

#include "store/uIniFile.h"

void TIniSettings::LoadFromFile(const QString &AsFileName)
{
    TIniFile ini(AsFileName);
    LoadSettings(&ini);
}

void TIniSettings::SaveToFile(const QString &AsFileName)
{
    TIniFile ini(AsFileName);
    SaveSettings(&ini);
    ini.UpdateFile();
}
