#include "jobs/uBackupFolder.h"

#include "jobs/uJobRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString MakeBackupFolder(const QString &AsRoot, const QDateTime &ANow, QString &AsError)
{
    const QDir root(AsRoot);
    if (!root.mkpath(QStringLiteral("."))) {
        AsError = QStringLiteral("cannot make the backup folder \"%1\"").arg(AsRoot);
        return QString();
    }
    const QString stamp = ANow.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stamp : stamp + QStringLiteral("_%1").arg(n);
        // mkdir fails for a folder that exists: the first free name is ours alone.
        if (root.mkdir(name,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return root.absoluteFilePath(name);
        if (!root.exists(name))
            break;
    }
    AsError = QStringLiteral("cannot make a backup folder in \"%1\"").arg(root.absolutePath());
    return QString();
}

QString BackupFileName(const TJobModule &AModule)
{
    QString name = AModule.sMac.isEmpty() ? AModule.sIp : AModule.sMac.toUpper();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    name.replace(unsafe, QStringLiteral("_"));
    return name + QStringLiteral(".txt");
}

QString FindBackupFile(const QString &AsDir, const TJobModule &AModule)
{
    const QString fileName = BackupFileName(AModule);
    const QDir dir(AsDir);
    if (dir.exists(fileName))
        return dir.absoluteFilePath(fileName);
    // Dated names sort by time.
    const QStringList jobs =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &job : jobs) {
        const QString path = dir.absoluteFilePath(job + QLatin1Char('/') + fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
