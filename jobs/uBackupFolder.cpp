/*
 * Creates dated backup folders, names the module files in them and finds the file a restore should
 * take. FolderTime takes apart the names MakeBackupFolder puts together, so the stamp, count and
 * ending must change in both. ChooseBackupFile walks the folders in the order of
 * BackupFoldersByTime and asks FileIn about each one. Nothing is remembered between calls; the
 * disk is read afresh.
 */
#include "jobs/uBackupFolder.h"

#include "jobs/uJobRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString CStampFormat = QStringLiteral("yyyyMMdd_HHmmss");

// Separators and colons become underscores, so a port or address stays one plain file name:
// "/dev/ttyUSB0" turns into "_dev_ttyUSB0".
QString Safe(QString AsName)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    return AsName.replace(unsafe, QStringLiteral("_"));
}

struct TFolderTime
{
    QString sName;
    QDateTime Time;
    int iCount = 0; // the "_N" of a dated name (1 without one); 0 for other names
    bool bRestore = false;
};

TFolderTime FolderTime(const QDir &ARoot, const QString &AsName)
{
    // "20261215_231500_2-before-restore" yields the stamp, count 2 and the restore flag. The
    // ending is escaped because it becomes part of a pattern.
    static const QRegularExpression dated(
        QStringLiteral("^(\\d{8}_\\d{6})(?:_(\\d{1,6}))?(%1)?$")
            .arg(QRegularExpression::escape(BeforeRestoreEnding())));
    TFolderTime t{AsName, QDateTime(), 0, false};
    const QRegularExpressionMatch m = dated.match(AsName);
    if (m.hasMatch()) {
        t.Time = QDateTime::fromString(m.captured(1), CStampFormat);
        t.iCount = m.capturedLength(2) > 0 ? m.captured(2).toInt() : 1;
        t.bRestore = m.capturedLength(3) > 0;
    }
    // Digits can fit the pattern without being a date, as in month 13; such a folder is ordered by
    // its modification time like any other name.
    if (!t.Time.isValid()) {
        t.Time = QFileInfo(ARoot.absoluteFilePath(AsName)).lastModified();
        t.iCount = 0;
    }
    return t;
}

// The module's file in ADir: its own name, or, for a module whose MAC is no longer repeated,
// the name it had in a job that saw the MAC twice.
QString FileIn(const QDir &ADir, const TJobModule &AModule)
{
    QStringList names{BackupFileName(AModule)};
    // The reverse is not tried: for a MAC that is repeated now, a file named by the MAC alone may
    // belong to the other module.
    if (!AModule.bMacRepeated && !AModule.sMac.isEmpty()) {
        TJobModule repeated = AModule;
        repeated.bMacRepeated = true;
        names << BackupFileName(repeated);
    }
    for (const QString &name : names)
        if (QFileInfo(ADir.absoluteFilePath(name)).isFile())
            return ADir.absoluteFilePath(name);
    return QString();
}

} // namespace

QString BeforeRestoreEnding()
{
    return QStringLiteral("-before-restore");
}

QString MakeBackupFolder(const QString &AsRoot, const QDateTime &ANow, QString &AsError,
                         const QString &AsEnding)
{
    const QDir root(AsRoot);
    // Creates the root with any missing parents, and succeeds when it is there already.
    if (!root.mkpath(QStringLiteral("."))) {
        AsError = QStringLiteral("cannot make the backup folder \"%1\"").arg(AsRoot);
        return QString();
    }
    const QString stamp = ANow.toString(CStampFormat);
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            (n == 1 ? stamp : stamp + QStringLiteral("_%1").arg(n)) + Safe(AsEnding);
        // mkdir fails for a folder that exists: the first free name is ours alone.
        if (root.mkdir(name,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return root.absoluteFilePath(name);
        // The name is still free, so mkdir failed for another reason than a clash, and further
        // numbers would fail too.
        if (!root.exists(name))
            break;
    }
    AsError = QStringLiteral("cannot make a backup folder in \"%1\"").arg(root.absolutePath());
    return QString();
}

QString BackupFileName(const TJobModule &AModule)
{
    // Upper case gives a module the same file name however its MAC was written, which matters
    // where file names are case-sensitive.
    QString name = AModule.sMac.isEmpty() ? AModule.sIp : AModule.sMac.toUpper();
    if (AModule.bMacRepeated && !AModule.sMac.isEmpty())
        name += QLatin1Char('_') + AModule.sIp;
    return Safe(name) + QStringLiteral(".txt");
}

QStringList BackupFoldersByTime(const QString &AsRoot, bool AbWithRestores)
{
    const QDir root(AsRoot);
    std::vector<TFolderTime> folders;
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        TFolderTime t = FolderTime(root, name);
        if (AbWithRestores || !t.bRestore)
            folders.push_back(std::move(t));
    }
    // Names are unique within the root, so the last comparison leaves no ties and the order does
    // not depend on how the directory was listed.
    std::sort(folders.begin(), folders.end(), [](const TFolderTime &AA, const TFolderTime &AB) {
        if (AA.Time != AB.Time)
            return AA.Time > AB.Time;
        if (AA.iCount != AB.iCount)
            return AA.iCount > AB.iCount;
        return AA.sName > AB.sName;
    });
    QStringList names;
    for (const TFolderTime &t : folders)
        names << t.sName;
    return names;
}

QString ChooseBackupFile(const QString &AsPath, const TJobModule &AModule, QString &AsWhyNot)
{
    const QFileInfo path(AsPath);
    if (path.isFile())
        return path.absoluteFilePath();
    const QDir dir(AsPath);
    // Tried before the job folders, so a "-before-restore" folder can still be restored from when
    // the user names it directly.
    if (const QString file = FileIn(dir, AModule); !file.isEmpty())
        return file;
    for (const QString &job : BackupFoldersByTime(AsPath, false))
        if (const QString file = FileIn(QDir(dir.absoluteFilePath(job)), AModule); !file.isEmpty())
            return file;
    AsWhyNot = QStringLiteral("no backup of %1 in %2").arg(BackupFileName(AModule), AsPath);
    return QString();
}
