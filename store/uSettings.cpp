/*
 * Defines the settings objects and runs load or save over them through one table, so a call opens
 * the file once for all sections.
 */
#include "store/uSettings.h"

#include "base/uGlobals.h" // before the instances: their defaults come from its constants
#include "store/uIniFile.h"
#include "base/uPublic.h"

TIniOpt GIniOpt;
TIniSearch GIniSearch;
TIniSys GIniSys;
TIniFwUp GIniFwUp;

namespace {
// An object left out of this table would be neither loaded nor saved.
TIniSettings *const CAllSettings[] = {&GIniOpt, &GIniSearch, &GIniSys, &GIniFwUp};
}

void LoadAllSettings(const QString &AsFileName)
{
    TIniFile ini(AsFileName);
    for (TIniSettings *settings : CAllSettings)
        settings->LoadSettings(&ini);
}

void LoadAllSettings()
{
    LoadAllSettings(GetCfgIniFile());
}

void SaveAllSettings(const QString &AsFileName)
{
    TIniFile ini(AsFileName);
    for (TIniSettings *settings : CAllSettings)
        settings->SaveSettings(&ini);
    ini.UpdateFile();
}

void SaveAllSettings()
{
    SaveAllSettings(GetCfgIniFile());
}
