#pragma once
// The watcher's state folder: made when missing, checked for writing, and held by one watcher
// at a time through a lock file (a watcher killed with -9 leaves a lock the next one sees is
// stale, since its process is gone).

#include <QString>
#include <memory>

class QLockFile;

class TStateFolder
{
public:
    TStateFolder();
    ~TStateFolder();

    // False with a message that says what to do: the folder cannot be made or written, or
    // another watcher (its pid named) holds it.
    bool Take(const QString &AsDir, QString &AsError);
    const QString &Dir() const { return FsDir; }
    QString FilePath(const QString &AsName) const;

    // Without --state: $XDG_STATE_HOME/vanta/watch (~/.local/state/vanta/watch).
    static QString DefaultDir();

private:
    QString FsDir;
    std::unique_ptr<QLockFile> FLock;
};
