#pragma once
// The four settings instances of the program, all kept in "Cfg.ini". They live for the whole
// run, hold their defaults until loaded, and reach the file only through SaveAllSettings.

#include "store/uIniFwUp.h"
#include "store/uIniOpt.h"
#include "store/uIniSearch.h"
#include "store/uIniSys.h"

extern TIniOpt GIniOpt;
extern TIniSearch GIniSearch;
extern TIniSys GIniSys;
extern TIniFwUp GIniFwUp;

// Loads all four sections from the file (GetCfgIniFile() by default); a missing or unreadable
// file leaves the defaults.
void LoadAllSettings(const QString &AsFileName);
void LoadAllSettings();
// Writes the written-back keys of all four sections in one atomic replace of the file; other
// keys and sections stay as they are. Raises EIniFileError when the file cannot be written.
void SaveAllSettings(const QString &AsFileName);
void SaveAllSettings();
