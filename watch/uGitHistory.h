#pragma once
// The configuration history: a git repository (through the git program) with one file per
// module, committed only when something changed. The watcher keeps to repositories it made
// itself: another repository, or a folder holding other files, is refused unless the user says
// to adopt it. History is never rewritten.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TGitHistory
{
public:
    // Makes ADir the history: a missing or empty folder becomes a new repository of ours. False
    // with the reason for a repository (or any non-empty folder) we did not create, unless
    // AbAdopt; also when git is missing or the folder cannot be written.
    bool Open(const QString &AsDir, bool AbAdopt, QString &AsError);
    const QString &Dir() const { return FsDir; }

    // Stages every file and commits when anything changed (ACommitted says whether it did).
    // A repository locked by another git (or a stale lock) is a clear error; the files stay and
    // the next commit takes them along.
    bool CommitAll(const QString &AsMessage, bool &ACommitted, QString &AsError);

    // Runs git in the repository; false with git's own words.
    bool Git(const QStringList &AArgs, QByteArray *AOutput, QString &AsError) const;

    // The marker in .git/config that says the watcher made this repository.
    static QString MarkerKey() { return QStringLiteral("vanta.history"); }

private:
    bool Init(QString &AsError);
    bool IsOurs() const;

    QString FsDir;
};
