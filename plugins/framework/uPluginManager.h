#pragma once
// Finds the plug-in libraries in one folder (not its subfolders), loads them and lets each
// register its services; unloads them again, services first. A file that is no plug-in of ours
// or fails to load is skipped with one hint naming the file and the reason; one that was loaded
// (its code has run) and then refused says so. Loaded code runs with the user's rights, so a
// folder or a plug-in file that others may write is warned about.

#include "plugins/framework/uVantaPluginExport.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QFileInfo;
class QPluginLoader;
class IVantaPlugin;

class VANTAPLUGIN_EXPORT TPluginManager
{
public:
    enum class TNote
    {
        Hint,
        Warning
    };
    using THintSink = std::function<void(const QString &AsText, TNote ANote)>;

    explicit TPluginManager(THintSink AHint = {});
    ~TPluginManager(); // unloads
    TPluginManager(const TPluginManager &) = delete;
    TPluginManager &operator=(const TPluginManager &) = delete;

    // Loads every file with the platform's library suffix in AsFolder, in name order. Returns
    // the number of plug-ins loaded. AsFolder becomes PluginHostFolder().
    int LoadFolder(const QString &AsFolder);
    // Finalizes the plug-ins in reverse order of loading, then unloads their libraries.
    void UnloadAll();

    QStringList LoadedNames() const;

    // "*.so" here, "*.dll" or "*.dylib" elsewhere.
    static QString LibraryMask();

private:
    struct TLoaded
    {
        QString sName;
        std::unique_ptr<QPluginLoader> Loader;
        IVantaPlugin *Plugin = nullptr;
    };
    // False with the reason; AbLoaded tells whether the library's code was loaded (and ran).
    bool LoadOne(const QString &AsFile, QString &AsReason, bool &AbLoaded);
    void WarnIfOthersMayWrite(const QFileInfo &AFile, const QString &AsWhat);

    THintSink FHint;
    std::vector<TLoaded> FLoaded;
};

// The folder the plug-ins were loaded from, with a trailing '/': the main program's own
// folder in a portable run.
VANTAPLUGIN_EXPORT QString PluginHostFolder();

// Where the plug-ins find the programs they start and keep the files they make, each with a
// trailing '/'. The host sets them (an installed program keeps its plug-ins, its programs and
// the user's files in three places); unset, both are PluginHostFolder().
VANTAPLUGIN_EXPORT void SetPluginFolders(const QString &AsProgramFolder, const QString &AsWorkFolder);
VANTAPLUGIN_EXPORT QString PluginProgramFolder();
VANTAPLUGIN_EXPORT QString PluginWorkFolder();
