#include "base/uAppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Relative to the installed executable's folder; set by the build from the install layout.
#ifndef VANTA_REL_DATADIR
#define VANTA_REL_DATADIR "../share/vanta"
#endif
#ifndef VANTA_REL_PLUGINDIR
#define VANTA_REL_PLUGINDIR "../lib/vanta/plugins"
#endif

namespace {

const QString CDbName = QStringLiteral("data.db");

QString &AppPathOverride()
{
    static QString sFolder;
    return sFolder;
}

QString WithSlash(QString AsPath)
{
    if (!AsPath.endsWith(QLatin1Char('/')))
        AsPath += QLatin1Char('/');
    return AsPath;
}

QString InstalledFolder(const char *AsRelative)
{
    return WithSlash(QDir::cleanPath(GetAppPath() + QString::fromUtf8(AsRelative)));
}

// A user file that is missing is copied from the delivered default once; a failed copy leaves
// the program to start from its built-in defaults, as a portable first run does.
QString Seeded(const QString &AsName)
{
    const QString sTarget = GetConfigPath() + AsName;
    if (!QFileInfo::exists(sTarget)) {
        const QString sDefault = GetDataPath() + AsName;
        if (QFileInfo::exists(sDefault) && QFile::copy(sDefault, sTarget))
            QFile::setPermissions(sTarget, QFile::ReadOwner | QFile::WriteOwner |
                                               QFile::ReadGroup | QFile::ReadOther);
    }
    return sTarget;
}

} // namespace

void SetAppPathOverride(const QString &AsFolder)
{
    AppPathOverride() = AsFolder.isEmpty() ? QString() : WithSlash(AsFolder);
}

QString GetAppPath()
{
    if (!AppPathOverride().isEmpty())
        return AppPathOverride();
    return WithSlash(QCoreApplication::applicationDirPath());
}

bool IsPortableRun()
{
    const QString sApp = GetAppPath();
    if (QFileInfo::exists(sApp + CDbName))
        return QFileInfo(sApp).isWritable();
    // No delivered data beside us: installed when the installed data folder has it.
    return !QFileInfo::exists(InstalledFolder(VANTA_REL_DATADIR) + CDbName) &&
           QFileInfo(sApp).isWritable();
}

QString GetConfigPath()
{
    if (IsPortableRun())
        return GetAppPath();
    QString sBase = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (sBase.isEmpty())
        sBase = QDir::homePath() + QStringLiteral("/.config");
    const QString sFolder = WithSlash(sBase + QStringLiteral("/Vanta"));
    QDir().mkpath(sFolder);
    return sFolder;
}

QString GetDataPath()
{
    const QString sApp = GetAppPath();
    if (QFileInfo::exists(sApp + CDbName))
        return sApp;
    const QString sInstalled = InstalledFolder(VANTA_REL_DATADIR);
    return QFileInfo::exists(sInstalled + CDbName) ? sInstalled : sApp;
}

QString GetPluginPath()
{
    if (QFileInfo::exists(GetAppPath() + CDbName))
        return GetAppPath();
    const QString sInstalled = InstalledFolder(VANTA_REL_PLUGINDIR);
    return QFileInfo(sInstalled).isDir() ? sInstalled : GetAppPath();
}

QString GetWorkPath()
{
    return GetConfigPath();
}

QString GetCfgIniFile()
{
    return IsPortableRun() ? GetAppPath() + QStringLiteral("Cfg.ini")
                           : Seeded(QStringLiteral("Cfg.ini"));
}

QString GetSoftCfgIniFile()
{
    // A portable run keeps it in the working folder.
    return IsPortableRun() ? QStringLiteral("SoftCfg.ini")
                           : GetConfigPath() + QStringLiteral("SoftCfg.ini");
}

QString GetLanguageIniFile()
{
    return IsPortableRun() ? GetAppPath() + QStringLiteral("Language.ini")
                           : Seeded(QStringLiteral("Language.ini"));
}

QString GetDbFile()
{
    // The program adds its options and columns to the database at start: an installed run
    // works on the user's copy, never on the delivered file.
    return IsPortableRun() ? GetAppPath() + CDbName : Seeded(CDbName);
}

QString GetOldDbFile()
{
    return (IsPortableRun() ? GetAppPath() : GetConfigPath()) + QStringLiteral("Corvane.db");
}

QString GetProgramFile(const QString &AsName)
{
    return GetAppPath() + AsName;
}
