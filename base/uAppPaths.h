#pragma once
// Paths of the tool's files, all in the folder of the running executable.

#include <QString>

QString GetAppPath(); // with a trailing '/'
QString GetCfgIniFile();
QString GetLanguageIniFile();
QString GetDbFile();
QString GetOldDbFile();
