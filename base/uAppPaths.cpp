#include "base/uAppPaths.h"

#include <QCoreApplication>

QString GetAppPath()
{
    QString path = QCoreApplication::applicationDirPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString GetCfgIniFile()
{
    return GetAppPath() + QStringLiteral("Cfg.ini");
}

QString GetLanguageIniFile()
{
    return GetAppPath() + QStringLiteral("Language.ini");
}

QString GetDbFile()
{
    return GetAppPath() + QStringLiteral("data.db");
}

QString GetOldDbFile()
{
    return GetAppPath() + QStringLiteral("Corvane.db");
}
