// The Ansible module of contrib/ansible driven by a real ansible-playbook on this machine
// against three simulated modules: the first run changes them, the second finds nothing to do.

#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/SkipOrFail.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TstJobsAnsible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondRunChangesNothing();
};

namespace {

// The play's counts for localhost ("ok", "changed", "failed", ...) from the recap line of the
// default output, which ansible-core has on its own: "localhost : ok=1 changed=1 ...".
QHash<QString, int> playStats(const QByteArray &out)
{
    QHash<QString, int> stats;
    static const QRegularExpression recap(QStringLiteral("^localhost\\s*:(.*)$"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch line = recap.match(QString::fromUtf8(out));
    static const QRegularExpression count(QStringLiteral("(\\w+)=(\\d+)"));
    for (const QRegularExpressionMatch &m : count.globalMatch(line.captured(1)))
        stats.insert(m.captured(1), m.captured(2).toInt());
    return stats;
}

} // namespace

void TstJobsAnsible::secondRunChangesNothing()
{
    if (!HasProgram(QStringLiteral("ansible-playbook")))
        VANTA_SKIP_OR_FAIL(
            "ansible-playbook is not installed (scripts/deps.sh installs ansible-core)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "3", "--port", port, "--db", dataDb()}),
             qPrintable(sim.errors()));

    QFile site(dir.filePath("site.txt"));
    QVERIFY(site.open(QIODevice::WriteOnly));
    site.write("AT+UART=9600,8,1,NONE,NFC\r\nAT+LPORT=8899\r\n");
    site.close();
    QFile play(dir.filePath("play.yml"));
    QVERIFY(play.open(QIODevice::WriteOnly));
    play.write(QStringLiteral(R"(- hosts: localhost
  gather_facts: false
  tasks:
    - vanta_apply:
        file: %1
        backup: %2
        cli: %3
        cli_options: ["--port", "%4", "--bind", "127.0.0.1", "--wait", "500", "--interval", "100", "--db", "%5"]
)")
                   .arg(site.fileName(), dir.filePath("backups"), cliProgram(), port, dataDb())
                   .toUtf8());
    play.close();

    const QString library = qEnvironmentVariable("VANTA_SOURCE_DIR") + "/contrib/ansible/library";
    const auto runPlay = [&](QByteArray *out) {
        TChildProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only what ansible-core itself brings: collections of the full ansible package (such
        // as other output callbacks) may be missing on the machine.
        env.insert("ANSIBLE_COLLECTIONS_SCAN_SYS_PATH", "False");
        env.insert("ANSIBLE_STDOUT_CALLBACK", "default");
        env.insert("ANSIBLE_HOME", dir.filePath("ansible-home")); // nothing written to ~/.ansible
        env.insert("ANSIBLE_LOCAL_TEMP", dir.filePath("ansible-tmp"));
        env.insert("ANSIBLE_NOCOLOR", "1");
        p.Process().setProcessEnvironment(env);
        const int rc = p.Run("ansible-playbook",
                             {"-i", "localhost,", "-c", "local", "-M", library, "-e",
                              "ansible_python_interpreter=/usr/bin/python3", play.fileName()},
                             120000);
        *out = p.Stdout() + p.Stderr();
        return rc;
    };
    QByteArray out;
    QCOMPARE(runPlay(&out), 0);
    QHash<QString, int> stats = playStats(out);
    QVERIFY2(stats.value("changed", -1) == 1 && stats.value("failed", -1) == 0, out.constData());
    QVERIFY2(runPlay(&out) == 0, out.constData());
    stats = playStats(out);
    QVERIFY2(stats.value("changed", -1) == 0 && stats.value("ok", -1) == 1, out.constData());
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TstJobsAnsible)
#include "tst_jobs_ansible.moc"
