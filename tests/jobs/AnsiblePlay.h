#pragma once
// ansible-playbook (ansible-core alone) run against localhost with the vanta.fleet collection
// built and installed from contrib/ansible into a folder of the test.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class QTemporaryDir;

struct PlayRun
{
    int exitCode = -1;
    QByteArray output; // stdout and stderr of ansible-playbook
    // The counts of the recap line for localhost ("ok", "changed", "failed", ...).
    QHash<QString, int> stats() const;
};

class AnsiblePlay
{
public:
    // Builds the collection with ansible-galaxy and installs it below ADir; false with the
    // output of the failing step.
    bool installCollection(const QTemporaryDir &ADir, QString *AError);
    // Runs the tasks (YAML, indented for a play's task list) against localhost; every module of
    // the collection gets the options of AsDefaults (YAML mapping lines) by module_defaults.
    PlayRun run(const QString &AsTasks, const QString &AsDefaults,
                const QStringList &AExtraArgs = {});
    // Runs a playbook file of the tree (relative to contrib/ansible) with its arguments.
    PlayRun runExample(const QString &AsPlaybook, const QStringList &AArgs);
    // ansible-doc of one module of the collection.
    PlayRun doc(const QString &AsModule);

private:
    PlayRun runAnsible(const QString &AsProgram, const QStringList &AArgs);
    QString FDir;
    int FiPlays = 0;
};
