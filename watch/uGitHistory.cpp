/*
 * Keeps a folder under git by running the git program and waiting for each call to end. Open
 * settles whether the folder may be used, sets FsDir for all other methods, and for a new or
 * adopted folder runs Init and a first commit. Later changes go through CommitAll. Every step
 * passes through Git, which gives all calls the same surroundings and turns a failure into a
 * message, so the callers just stop at the first false.
 */
#include "watch/uGitHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Applies to the start and to the run separately, so one call can block for nearly two minutes at
// worst.
constexpr int CGitTimeoutMs = 60000;

// Module files are in the backup format (UTF-16LE, CR LF): git keeps them as UTF-8 text, so
// that "git log -p" shows the lines that changed.
const char *const CAttributes = "*.txt text eol=crlf working-tree-encoding=UTF-16LE-BOM\n";

} // namespace

bool TGitHistory::Git(const QStringList &AArgs, QByteArray *AOutput, QString &AsError) const
{
    QProcess git;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The user's and the system's git settings (hooks, signing, pagers) are no part of this.
    env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    // An empty file stands in for the user's settings. This also hides the user's name and
    // address, which a commit needs, hence the fixed ones below.
    env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    // Git fails at once instead of waiting for someone to type a password.
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    git.setProcessEnvironment(env);
    git.setWorkingDirectory(FsDir);
    // These settings must stand before the subcommand, where git takes "-c" as a setting for this
    // one run; they also win over the repository's own config file.
    const QStringList fixed{
        QStringLiteral("-c"), QStringLiteral("user.name=vanta watch"),
        QStringLiteral("-c"), QStringLiteral("user.email=vanta-watch@localhost"),
        QStringLiteral("-c"), QStringLiteral("commit.gpgsign=false"),
        QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null")};
    // A few git calls per capture, each milliseconds long: waiting here keeps the order simple.
    git.start(QStringLiteral("git"), fixed + AArgs);
    if (!git.waitForStarted(CGitTimeoutMs)) {
        AsError = QStringLiteral("git cannot be run: %1").arg(git.errorString());
        return false;
    }
    if (!git.waitForFinished(CGitTimeoutMs)) {
        // The short second wait lets the killed process end before the QProcess object is
        // destroyed.
        git.kill();
        git.waitForFinished(1000);
        AsError = QStringLiteral("git %1 did not end").arg(AArgs.value(0));
        return false;
    }
    const QByteArray out = git.readAllStandardOutput();
    // Filled before the exit code is looked at, so the caller gets the output of a failed run too.
    if (AOutput != nullptr)
        *AOutput = out;
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0) {
        // Both streams go into the message because git prints some reasons, such as "nothing to
        // commit", on standard output.
        AsError =
            QStringLiteral("git %1: %2")
                .arg(AArgs.value(0), QString::fromUtf8(git.readAllStandardError() + out).trimmed());
        return false;
    }
    return true;
}

bool TGitHistory::IsOurs() const
{
    QByteArray out;
    QString error;
    // Git exits with an error when the key is not set, so a missing marker and another value both
    // mean no. The trim takes off the line end git prints after the value.
    return Git({QStringLiteral("config"), QStringLiteral("--local"), QStringLiteral("--get"),
                MarkerKey()},
               &out, error) &&
           out.trimmed() == "watch";
}

bool TGitHistory::Init(QString &AsError)
{
    // Running init over an existing repository keeps its history, which is what adopting relies
    // on.
    if (!Git({QStringLiteral("init"), QStringLiteral("-q")}, nullptr, AsError))
        return false;
    QFile attributes(QDir(FsDir).filePath(QStringLiteral(".gitattributes")));
    // An existing attributes file is left as it is. It has to be there before the first "add",
    // since git converts the encoding at that moment.
    if (!attributes.exists()) {
        if (!attributes.open(QIODevice::WriteOnly) || attributes.write(CAttributes) < 0 ||
            !attributes.flush()) {
            AsError = QStringLiteral("cannot write %1: %2")
                          .arg(attributes.fileName(), attributes.errorString());
            return false;
        }
    }
    // The marker comes last: a folder where an earlier step failed is not taken for a finished
    // history on the next Open.
    return Git(
        {QStringLiteral("config"), QStringLiteral("--local"), MarkerKey(), QStringLiteral("watch")},
        nullptr, AsError);
}

bool TGitHistory::Open(const QString &AsDir, bool AbAdopt, QString &AsError)
{
    FsDir = QFileInfo(AsDir).absoluteFilePath();
    QDir dir(FsDir);
    if (!dir.exists() && !QDir().mkpath(FsDir)) {
        AsError = QStringLiteral("cannot make the history folder %1").arg(FsDir);
        return false;
    }
    const bool repository = QFileInfo::exists(dir.filePath(QStringLiteral(".git")));
    // Hidden entries count, so a folder with nothing but .git is not empty. This is read before
    // Init puts files there.
    const bool empty = dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // A history of ours is accepted as it stands, without a commit; changes left in it go with the
    // next CommitAll.
    if (repository && IsOurs())
        return true;
    if (!empty && !AbAdopt) {
        AsError = repository ? QStringLiteral("%1 is a git repository the watcher did not create: "
                                              "give another --history folder, or --adopt-history "
                                              "to keep the modules' files there")
                                   .arg(FsDir)
                             : QStringLiteral("%1 holds files and is no history of the watcher: "
                                              "give an empty or new --history folder, or "
                                              "--adopt-history")
                                   .arg(FsDir);
        return false;
    }
    if (!Init(AsError))
        return false;
    // An adopted folder's files go into this first commit; in a new folder it is the attributes
    // file alone. Whether a commit was made does not matter here.
    bool committed = false;
    return CommitAll(QStringLiteral("History of the modules' settings"), committed, AsError);
}

bool TGitHistory::CommitAll(const QString &AsMessage, bool &ACommitted, QString &AsError)
{
    // Stays false on every failure and when nothing changed; true comes only after git has made
    // the commit.
    ACommitted = false;
    // Looked at first so that the user gets this message instead of git's own from "add".
    if (QFileInfo::exists(QDir(FsDir).filePath(QStringLiteral(".git/index.lock")))) {
        AsError = QStringLiteral("the history %1 is locked by another git (or a stale "
                                 ".git/index.lock); the files wait for the next capture")
                      .arg(FsDir);
        return false;
    }
    if (!Git({QStringLiteral("add"), QStringLiteral("-A")}, nullptr, AsError))
        return false;
    QByteArray staged;
    if (!Git({QStringLiteral("status"), QStringLiteral("--porcelain")}, &staged, AsError))
        return false;
    // A commit with nothing to record exits with an error, so an unchanged folder has to leave
    // here, as a success.
    if (staged.trimmed().isEmpty())
        return true;
    // If this fails, the files stay staged and the next call commits them.
    if (!Git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), AsMessage},
             nullptr, AsError))
        return false;
    ACommitted = true;
    return true;
}
