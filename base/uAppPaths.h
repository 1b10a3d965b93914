#pragma once
// Where the tool's files are. This unit alone decides it.
//
// Portable run (the build folder, or a copy of it in any writable folder): everything is beside
// the executable, and "SoftCfg.ini" in the working folder.
// Installed run (no data.db beside the executable, the installed data folder has it, or the
// executable's folder is not writable): the delivered files are read from the installed data and
// plug-in folders, and the user's files (Cfg.ini, SoftCfg.ini, Language.ini, the working copy of
// data.db) live in $XDG_CONFIG_HOME/Vanta/, seeded from the delivered defaults on first use.

#include <QString>

bool IsPortableRun();
QString GetAppPath();     // folder of the running executable, with a trailing '/'
QString GetConfigPath();  // the user's writable files, with a trailing '/'
QString GetDataPath();    // the delivered data (data.db, the default Language.ini), trailing '/'
QString GetPluginPath();  // the plug-in libraries, with a trailing '/'
QString GetWorkPath();    // files the tool makes for others (the download server's folders), '/'
QString GetCfgIniFile();
QString GetSoftCfgIniFile();
QString GetLanguageIniFile();
QString GetDbFile();
QString GetOldDbFile();
QString GetProgramFile(const QString &AsName); // a program delivered beside this one

// For tests: decide as if the executable were in AsFolder (empty: the real folder).
void SetAppPathOverride(const QString &AsFolder);
