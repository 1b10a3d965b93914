/*
 * Claims a folder for one process: Take makes it, tries a write, then locks it, and each step
 * relies on the one before. The lock lives in FLock and is let go when the object is destroyed, so
 * the object must live as long as the folder is in use. FilePath builds on the folder Take has
 * set, so it is of use only after that call.
 */
#include "watch/uStateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>

TStateFolder::TStateFolder() = default;
TStateFolder::~TStateFolder() = default;

QString TStateFolder::DefaultDir()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Unset and empty count the same. With "/srv/state" the result is "/srv/state/vanta/watch".
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/vanta/watch");
}

QString TStateFolder::FilePath(const QString &AsName) const
{
    return QDir(FsDir).filePath(AsName);
}

bool TStateFolder::Take(const QString &AsDir, QString &AsError)
{
    FsDir = QFileInfo(AsDir).absoluteFilePath();
    if (!QDir().mkpath(FsDir)) {
        AsError = QStringLiteral("cannot make the state folder %1").arg(FsDir);
        return false;
    }
    // A folder that refuses a new file refuses the database and the lock too; this says so in
    // plain words rather than through SQLite's.
    QTemporaryFile probe(QDir(FsDir).filePath(QStringLiteral(".probe-XXXXXX")));
    if (!probe.open()) {
        AsError = QStringLiteral("the state folder %1 cannot be written: %2")
                      .arg(FsDir, probe.errorString());
        return false;
    }
    probe.close();
    FLock = std::make_unique<QLockFile>(FilePath(QStringLiteral("watch.lock")));
    // Only a lock whose process is gone is stale, however old it is.
    FLock->setStaleLockTime(0);
    // A timeout of 0 means one try without waiting, so a second watcher is told at once.
    if (FLock->tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString app;
    // The holder can be named only if the lock file can be read; otherwise the general message
    // below is given.
    if (FLock->error() == QLockFile::LockFailedError && FLock->getLockInfo(&pid, &host, &app)) {
        AsError = QStringLiteral("another watcher (pid %1) uses the state folder %2: stop it, or "
                                 "give this one another --state folder")
                      .arg(pid)
                      .arg(FsDir);
        return false;
    }
    AsError = QStringLiteral("cannot lock the state folder %1 (%2)")
                  .arg(FsDir, FLock->error() == QLockFile::PermissionError
                                  ? QStringLiteral("no permission")
                                  : QStringLiteral("lock file unreadable"));
    return false;
}
