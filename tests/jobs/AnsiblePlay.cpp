/*
 * Runs the Ansible command line tools for tests and hands back the exit code and output as a
 * PlayRun. installCollection() has to come first: it sets FDir, the folder that holds the
 * generated plays, the installed collection and Ansible's own working folders. The other calls go
 * through runAnsible(), which gives each program the same environment, so they find that installed
 * copy. stats() then reads the recap out of the collected output.
 */
#include "AnsiblePlay.h"

#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// In milliseconds: three minutes for each program started, not for a whole test.
constexpr int CPlayTimeoutMs = 180000;

QString contribAnsible()
{
    return qEnvironmentVariable("VANTA_SOURCE_DIR") + QStringLiteral("/contrib/ansible");
}

QString collectionSource()
{
    return contribAnsible() + QStringLiteral("/ansible_collections/vanta/fleet");
}

} // namespace

// Without a recap line for localhost the capture is empty, and so is the hash; a caller that
// expects a zero passes -1 as the default to tell the two apart. "localhost : ok=2 changed=1"
// gives ok 2 and changed 1.
QHash<QString, int> PlayRun::stats() const
{
    QHash<QString, int> counts;
    static const QRegularExpression recap(QStringLiteral("^localhost\\s*:(.*)$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch line = recap.match(QString::fromUtf8(output));
    static const QRegularExpression count(QStringLiteral("(\\w+)=(\\d+)"));
    for (const QRegularExpressionMatch &m : count.globalMatch(line.captured(1)))
        counts.insert(m.captured(1), m.captured(2).toInt());
    return counts;
}

PlayRun AnsiblePlay::runAnsible(const QString &AsProgram, const QStringList &AArgs)
{
    TChildProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only what ansible-core itself brings and the collection installed here: collections of
    // the full ansible package (such as other output callbacks) may be missing on the machine.
    env.insert("ANSIBLE_COLLECTIONS_SCAN_SYS_PATH", "False");
    env.insert("ANSIBLE_COLLECTIONS_PATH", FDir + "/collections");
    env.insert("ANSIBLE_STDOUT_CALLBACK", "ansible.builtin.default");
    env.insert("ANSIBLE_HOME", FDir + "/ansible-home"); // nothing written to ~/.ansible
    env.insert("ANSIBLE_LOCAL_TEMP", FDir + "/ansible-tmp");
    env.insert("ANSIBLE_REMOTE_TMP", FDir + "/ansible-remote-tmp");
    env.insert("ANSIBLE_NOCOLOR", "1");
    env.insert("ANSIBLE_RETRY_FILES_ENABLED", "False");
    p.Process().setProcessEnvironment(env);
    PlayRun run;
    run.exitCode = p.Run(AsProgram, AArgs, CPlayTimeoutMs);
    run.output = p.Stdout() + p.Stderr();
    return run;
}

bool AnsiblePlay::installCollection(const QTemporaryDir &ADir, QString *AError)
{
    FDir = ADir.path();
    const PlayRun build = runAnsible("ansible-galaxy", {"collection", "build", collectionSource(),
                                                        "--output-path", FDir, "--force"});
    // ansible-galaxy names the archive by namespace, name and version, so a new version of the
    // collection must be entered here too, or a good build is reported as failed.
    const QString archive = FDir + "/vanta-fleet-1.0.0.tar.gz";
    if (build.exitCode != 0 || !QFile::exists(archive)) {
        *AError = QString::fromUtf8(build.output);
        return false;
    }
    const PlayRun install = runAnsible(
        "ansible-galaxy", {"collection", "install", archive, "-p", FDir + "/collections"});
    if (install.exitCode != 0) {
        *AError = QString::fromUtf8(install.output);
        return false;
    }
    return true;
}

PlayRun AnsiblePlay::run(const QString &AsTasks, const QString &AsDefaults,
                         const QStringList &AExtraArgs)
{
    // Six spaces put each option one level below the group key of the play.
    QString defaults;
    for (const QString &line : AsDefaults.split('\n', Qt::SkipEmptyParts))
        defaults += QStringLiteral("      %1\n").arg(line);
    // Both texts go in with one arg() call, so a %1 inside the tasks is left as it is.
    const QString play = QStringLiteral("- hosts: localhost\n"
                                        "  gather_facts: false\n"
                                        "  module_defaults:\n"
                                        "    group/vanta.fleet.fleet:\n"
                                        "%1"
                                        "  tasks:\n"
                                        "%2")
                             .arg(defaults, AsTasks);
    QFile file(QStringLiteral("%1/play%2.yml").arg(FDir).arg(++FiPlays));
    // A default PlayRun has exit code -1, so the caller sees a failure, with no output to explain
    // it.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(play.toUtf8());
    file.close();
    // The comma after localhost makes it a list of hosts instead of the path of an inventory file.
    return runAnsible("ansible-playbook",
                      QStringList{"-i", "localhost,", "-c", "local", "-e",
                                  "ansible_python_interpreter=/usr/bin/python3"} +
                          AExtraArgs + QStringList{file.fileName()});
}

PlayRun AnsiblePlay::runExample(const QString &AsPlaybook, const QStringList &AArgs)
{
    return runAnsible("ansible-playbook", AArgs + QStringList{contribAnsible() + '/' + AsPlaybook});
}

PlayRun AnsiblePlay::doc(const QString &AsModule)
{
    return runAnsible("ansible-doc", {"vanta.fleet." + AsModule});
}
