/*
 * Loads the plug-in libraries of one folder and keeps their loaders until they are unloaded.
 * LoadFolder records the folder, hands each library file to LoadOne and reports refusals through
 * FHint; LoadOne checks the metadata, loads the library, calls Initialize and appends to FLoaded,
 * which UnloadAll empties from the back. The folder paths are process-wide, and the program and
 * work folders fall back to the host folder while they are empty.
 */
#include "plugins/framework/uPluginManager.h"

#include "plugins/framework/uPluginIntf.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace {

// Returned by reference, so one function serves reading and setting. The static is made on first
// use, which avoids depending on the order in which globals of different source files are
// initialized.
QString &HostFolder()
{
    static QString folder;
    return folder;
}

QString &ProgramFolder()
{
    static QString folder;
    return folder;
}

QString &WorkFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString PluginHostFolder()
{
    return HostFolder();
}

void SetPluginFolders(const QString &AsProgramFolder, const QString &AsWorkFolder)
{
    ProgramFolder() = AsProgramFolder;
    WorkFolder() = AsWorkFolder;
}

QString PluginProgramFolder()
{
    return ProgramFolder().isEmpty() ? HostFolder() : ProgramFolder();
}

QString PluginWorkFolder()
{
    return WorkFolder().isEmpty() ? HostFolder() : WorkFolder();
}

TPluginManager::TPluginManager(THintSink AHint) : FHint(std::move(AHint)) {}

TPluginManager::~TPluginManager()
{
    UnloadAll();
}

QString TPluginManager::LibraryMask()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("*.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("*.dylib");
#else
    return QStringLiteral("*.so");
#endif
}

int TPluginManager::LoadFolder(const QString &AsFolder)
{
    QString folder = QDir(AsFolder).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Set before the loop, because a plug-in's Initialize may already ask for PluginHostFolder().
    HostFolder() = folder;
    WarnIfOthersMayWrite(QFileInfo(folder), QStringLiteral("Plug-in folder %1"));
    const QFileInfoList files =
        QDir(folder).entryInfoList({LibraryMask()}, QDir::Files | QDir::Readable, QDir::Name);
    int loaded = 0;
    for (const QFileInfo &file : files) {
        // The framework itself lives beside its plug-ins; it is no plug-in and needs no hint.
        if (file.fileName() == QStringLiteral(VANTAPLUGIN_FILE_NAME))
            continue;
        WarnIfOthersMayWrite(file, QStringLiteral("Plug-in file %1"));
        QString reason;
        bool wasLoaded = false;
        if (LoadOne(file.absoluteFilePath(), reason, wasLoaded)) {
            ++loaded;
        } else if (FHint) {
            const QString text = wasLoaded ? QStringLiteral("Plug-in %1 loaded but rejected: %2")
                                           : QStringLiteral("Plug-in %1 skipped: %2");
            // Code that ran and was then refused deserves more attention than a stray file.
            FHint(text.arg(file.fileName(), reason), wasLoaded ? TNote::Warning : TNote::Hint);
        }
    }
    return loaded;
}

void TPluginManager::WarnIfOthersMayWrite(const QFileInfo &AFile, const QString &AsWhat)
{
    // The target of a link is what gets loaded; its own rights are what count.
    const QFileInfo target(AFile.isSymLink() ? AFile.symLinkTarget() : AFile.absoluteFilePath());
    const QFile::Permissions rights = target.permissions();
    // Either write bit is enough. This only reports: the caller goes on to load the file whatever
    // the rights are.
    if (!FHint || !(rights & (QFile::WriteGroup | QFile::WriteOther)))
        return;
    // The path goes into AsWhat first, then both texts are filled in by a single arg call, so a
    // "%2" inside a path is not taken for a place marker.
    FHint(QStringLiteral("%1 may be changed by other users (%2): whatever they put there runs "
                         "inside this program")
              .arg(AsWhat.arg(AFile.absoluteFilePath()),
                   rights & QFile::WriteOther ? QStringLiteral("writable by everyone")
                                              : QStringLiteral("writable by its group")),
          TNote::Warning);
}

bool TPluginManager::LoadOne(const QString &AsFile, QString &AsReason, bool &AbLoaded)
{
    auto loader = std::make_unique<QPluginLoader>(AsFile);
    // The metadata is read from the file without running any of its code.
    const QJsonObject meta = loader->metaData();
    if (meta.isEmpty()) {
        AsReason = QStringLiteral("not a plug-in (no plug-in metadata)");
        return false;
    }
    const QString iid = meta.value(QStringLiteral("IID")).toString();
    // Compared before instance(), the call that loads the library, so a Qt plug-in made for
    // another program is refused without running.
    if (iid != QLatin1String(VantaPlugin_iid)) {
        AsReason = QStringLiteral("not a Vanta plug-in (interface \"%1\")").arg(iid);
        return false;
    }
    QObject *root = loader->instance();
    // Read right after instance(), because a null root has two causes: the library did not load,
    // or it loaded and gave no object. The flag picks the reason here and the wording and severity
    // in LoadFolder.
    AbLoaded = loader->isLoaded();
    if (root == nullptr) {
        AsReason = AbLoaded ? QStringLiteral("it made no root object") : loader->errorString();
        if (AbLoaded)
            loader->unload();
        return false;
    }
    auto *plugin = qobject_cast<IVantaPlugin *>(root);
    if (plugin == nullptr) {
        AsReason = QStringLiteral("its root object offers no Vanta plug-in interface");
        loader->unload();
        return false;
    }
    QString name =
        meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Name")).toString();
    // Without a name in the metadata the file name serves, less its last suffix: "libabc.so" gives
    // "libabc".
    if (name.isEmpty())
        name = QFileInfo(AsFile).completeBaseName();
    plugin->Initialize();
    // The loader is kept so that UnloadAll can unload the library through it. Plugin is a bare
    // pointer to the loader's root object and must not be used after unload().
    FLoaded.push_back(TLoaded{name, std::move(loader), plugin});
    return true;
}

void TPluginManager::UnloadAll()
{
    while (!FLoaded.empty()) {
        // The entry leaves the list before Finalize runs, so LoadedNames no longer shows it.
        // Finalize has to come before unload(), which deletes the root object and may remove its
        // code from memory.
        TLoaded item = std::move(FLoaded.back());
        FLoaded.pop_back();
        item.Plugin->Finalize();
        item.Loader->unload();
    }
}

QStringList TPluginManager::LoadedNames() const
{
    QStringList names;
    for (const TLoaded &item : FLoaded)
        names << item.sName;
    return names;
}
