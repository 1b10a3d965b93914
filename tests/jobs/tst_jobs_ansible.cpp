// The vanta.fleet collection of contrib/ansible, built and installed with ansible-galaxy and
// driven by a real ansible-playbook on this machine against simulated modules on loopback.

#include "AnsiblePlay.h"
#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/SkipOrFail.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The tests share one installed collection and one folder, but each that talks to modules starts
// its own simulator on a port of its own, so no settings carry over from one to the next. Most
// checks are made inside the play by assert tasks, whose failure shows in the exit code and the
// recap; what a play cannot see, such as the wire log or files left behind, is checked here.
class TstJobsAnsible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyModuleHasItsDocs_data();
    void everyModuleHasItsDocs();
    void checkModeSendsNoSaveAndShowsTheDiff();
    void secondRunChangesNothing();
    void failingModuleIsNamed_data();
    void failingModuleIsNamed();
    void keysNeverShow();
    void settingsFileIsPrivateAndRemoved();
    void searchGivesTheModules();
    void backupKeepsEveryModule();
    void restoreUndoesAnApply();
    void wifiUpgradeIsProvedByTheVersion();
    void examplePlaybookOnAFreshPc();

private:
    // The options every task of the collection gets for modsim on APort.
    QString defaults(const QString &APort) const;
    // Shared by all tests and removed with this object, so each test needs file and folder names
    // that no other uses.
    QTemporaryDir FDir;
    AnsiblePlay FPlay;
};

namespace {

// The indentation is part of the contract with run() and with the tests that append to it: eight
// spaces add another option beside settings, six add a keyword of the task such as register.
const QString CSettingsTask = QStringLiteral(R"(    - vanta.fleet.apply:
        settings:
          UART: 9600,8,1,NONE,NFC
          LPORT: 8899
)");

// A save on modsim's wire log: a command with values ("AT+LPORT=8899"), not a query.
bool HasSave(const QString &AWireLog)
{
    // The opening quote ties the match to the start of a logged command, and the equals sign tells
    // a save from a query: "AT+LPORT=8899" matches, "AT+LPORT\r\n" does not.
    static const QRegularExpression save(QStringLiteral("\"AT\\+\\w+="));
    return AWireLog.contains(save);
}

} // namespace

// One option per line and no indentation, since run() indents each line itself. These are defaults
// only: a task that names an option, as the wrapper test does with cli, overrides the value given
// here.
QString TstJobsAnsible::defaults(const QString &APort) const
{
    return QStringLiteral("cli: %1\nport: %2\nbind: [127.0.0.1]\nwait: 500\ninterval: 100\ndb: %3")
        .arg(cliProgram(), APort, dataDb());
}

// QtTest runs this before the other tests and skips them if it fails, so they can rely on the
// installed collection.
void TstJobsAnsible::initTestCase()
{
    for (const char *program : {"ansible-playbook", "ansible-galaxy", "ansible-doc"})
        if (!HasProgram(QString::fromLatin1(program)))
            VANTA_SKIP_OR_FAIL("ansible-core is not installed (scripts/deps.sh installs it)");
    QVERIFY(FDir.isValid());
    QString error;
    QVERIFY2(FPlay.installCollection(FDir, &error), qPrintable(error));
}

// Each row pairs a module with one option its documentation has to list; a new module of the
// collection needs a row here to be covered.
void TstJobsAnsible::everyModuleHasItsDocs_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("option");
    QTest::newRow("apply") << "apply"
                           << "max_fail_percentage";
    QTest::newRow("info") << "module_info"
                          << "bind";
    QTest::newRow("backup") << "backup"
                            << "dest";
    QTest::newRow("restore") << "restore"
                             << "src";
    QTest::newRow("upgrade") << "upgrade"
                             << "firmware";
}

void TstJobsAnsible::everyModuleHasItsDocs()
{
    QFETCH(QString, module);
    QFETCH(QString, option);
    const PlayRun doc = FPlay.doc(module);
    QVERIFY2(doc.exitCode == 0, doc.output.constData());
    const QString text = QString::fromUtf8(doc.output);
    for (const QString &part : {QStringLiteral("VANTA.FLEET.") + module.toUpper(),
                                QStringLiteral("EXAMPLES"), QStringLiteral("RETURN VALUES"),
                                QStringLiteral("check_mode"), QStringLiteral("diff_mode")})
        QVERIFY2(text.contains(part), qPrintable(part + " missing in:\n" + text));
    // "- option", or "= option" for a mandatory one.
    const QRegularExpression documented(QStringLiteral("^[-=] %1$").arg(option),
                                        QRegularExpression::MultilineOption);
    QVERIFY2(text.contains(documented), qPrintable(option + " missing in:\n" + text));
    // ansible-doc can warn and still exit with 0; the output includes stderr, so such a warning is
    // found here.
    QVERIFY2(!text.contains("WARNING"), qPrintable(text));
}

// Check mode has to read the modules to work out the difference, yet must not write to them. The
// simulator's verbose log is the witness for both halves, and the real run at the end proves that
// a save would have been visible in it.
void TstJobsAnsible::checkModeSendsNoSaveAndShowsTheDiff()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "2", "--port", port, "--db", dataDb(), "--verbose"}),
             qPrintable(sim.errors()));

    const PlayRun check = FPlay.run(CSettingsTask, defaults(port), {"--check", "--diff"});
    QVERIFY2(check.exitCode == 0, check.output.constData());
    // A check run counts what it would change. A missing recap gives 0 here and fails as well.
    QVERIFY2(check.stats().value("changed") == 1, check.output.constData());
    const QString out = QString::fromUtf8(check.output);
    for (const QString &line :
         {QStringLiteral("-UART=115200,8,1,NONE,NFC"), QStringLiteral("+UART=9600,8,1,NONE,NFC"),
          QStringLiteral("+LPORT=8899"), QStringLiteral("02A5C0000002")})
        QVERIFY2(out.contains(line), qPrintable(line + " missing in:\n" + out));
    // The wire log reaches us through the event loop: the queries are there, no save.
    QTRY_VERIFY2_WITH_TIMEOUT(sim.errors().contains("\"AT+LPORT\\r\\n\""), qPrintable(sim.errors()),
                              10000);
    // This only means something after the wait above: an empty log would hold no save either.
    QVERIFY2(!HasSave(sim.errors()), qPrintable(sim.errors()));

    // The same play for real does send, which shows the wire log would have told.
    const PlayRun apply = FPlay.run(CSettingsTask, defaults(port));
    QVERIFY2(apply.exitCode == 0, apply.output.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(HasSave(sim.errors()), qPrintable(sim.errors()), 10000);
    QVERIFY(sim.stop());
}

// Applying the same settings twice must report a change only the first time. Both runs talk to the
// same simulator process, which still holds the values of the first run when the second one reads
// them.
void TstJobsAnsible::secondRunChangesNothing()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "3", "--port", port, "--db", dataDb()}),
             qPrintable(sim.errors()));
    const QString backups = FDir.filePath("second-run-backups");
    // Eight spaces make backup_dir an option of the module, beside settings.
    const QString tasks = CSettingsTask + "        backup_dir: " + backups + "\n";
    PlayRun run = FPlay.run(tasks, defaults(port));
    QVERIFY2(run.exitCode == 0, run.output.constData());
    // The default of -1 keeps a missing recap from passing as "failed=0".
    QVERIFY2(run.stats().value("changed", -1) == 1 && run.stats().value("failed", -1) == 0,
             run.output.constData());
    QVERIFY(!QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    run = FPlay.run(tasks, defaults(port), {"--diff"});
    QVERIFY2(run.exitCode == 0, run.output.constData());
    // The recap counts the task under ok whether or not it changed something, so ok 1 with changed
    // 0 shows that it ran and found nothing to do.
    QVERIFY2(run.stats().value("changed", -1) == 0 && run.stats().value("ok", -1) == 1,
             run.output.constData());
    QVERIFY(sim.stop());
}

// One failing module of three is 33.3 percent: more than 33, so the task fails, but within 34, so
// it passes. With 0 a single failure is enough.
void TstJobsAnsible::failingModuleIsNamed_data()
{
    QTest::addColumn<int>("maxFailPercentage");
    QTest::addColumn<bool>("taskFails");
    QTest::newRow("any failure fails") << 0 << true;
    QTest::newRow("one of three is allowed") << 34 << false;
    QTest::newRow("just above the share") << 33 << true;
}

// Whether or not the share of failures is tolerated, the result must name the module that failed,
// list all three and report the change made on the others.
void TstJobsAnsible::failingModuleIsNamed()
{
    QFETCH(int, maxFailPercentage);
    QFETCH(bool, taskFails);
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    // Only the second simulated module answers LPORT with an error; the other two take the
    // settings.
    QVERIFY2(
        sim.start({"--count", "3", "--port", port, "--db", dataDb(), "--module", "2:error=LPORT"}),
        qPrintable(sim.errors()));
    // ignore_errors lets the play go on to the assert task when apply fails, so both kinds of row
    // check the registered result. The six spaces make it and register keywords of the task, not
    // options of the module.
    const QString tasks =
        CSettingsTask +
        QStringLiteral("        max_fail_percentage: %1\n"
                       "      register: job\n"
                       "      ignore_errors: true\n"
                       "    - ansible.builtin.assert:\n"
                       "        that:\n"
                       "          - job.failed_modules | map(attribute='mac') | list == "
                       "['02A5C0000002']\n"
                       "          - job.modules | length == 3\n"
                       "          - job is changed\n")
            .arg(maxFailPercentage);
    const PlayRun run = FPlay.run(tasks, defaults(port));
    QVERIFY2(run.exitCode == 0, run.output.constData());
    // The exit code is 0 in both cases because the error is ignored; the recap's count of ignored
    // tasks is what tells them apart.
    QCOMPARE(run.stats().value("ignored", -1), taskFails ? 1 : 0);
    if (taskFails) {
        static const QRegularExpression named(
            QStringLiteral("fatal: .*1 of 3 modules failed.*02A5C0000002 \\(127\\.0\\.0\\.3\\)"));
        QVERIFY2(QString::fromUtf8(run.output).contains(named), run.output.constData());
    }
    QVERIFY(sim.stop());
}

// A key in the settings must stay out of the output at each verbosity tried, in check mode and for
// real. Both settings contain the same text, one with an x after it, so a single search finds
// either of them.
void TstJobsAnsible::keysNeverShow()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "2", "--port", port, "--db", dataDb()}),
             qPrintable(sim.errors()));
    const QString secret = QStringLiteral("Secret-4711");
    const QString tasks = QStringLiteral("    - vanta.fleet.apply:\n"
                                         "        settings:\n"
                                         "          AT+WSTA: \"Lab,%1\"\n"
                                         "          WAKEY: \"WPA2PSK,AES,%1x\"\n"
                                         "          LPORT: 8899\n")
                              .arg(secret);
    // The order matters: the check run changes nothing, so the second run still has a difference
    // to show. A real run placed before it would leave no "+WSTA" line for the check below.
    for (const QStringList &extra : {QStringList{"--check", "--diff", "-v"},
                                     QStringList{"--diff", "-vvv"}, QStringList{"-v"}}) {
        const PlayRun run = FPlay.run(tasks, defaults(port), extra);
        const QString out = QString::fromUtf8(run.output);
        QVERIFY2(run.exitCode == 0, run.output.constData());
        QVERIFY2(!out.contains(secret), qPrintable(out));
        // The masked line proves that the setting did reach the output, with the network name
        // readable and only the key replaced.
        if (extra.contains("--diff"))
            QVERIFY2(out.contains("+WSTA=Lab,******"), qPrintable(out));
    }
    QVERIFY(sim.stop());
}

// The settings file exists only while the command line program runs, so its mode has to be noted
// from inside that call; afterwards the test can only see that it is gone.
void TstJobsAnsible::settingsFileIsPrivateAndRemoved()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "1", "--port", port, "--db", dataDb()}),
             qPrintable(sim.errors()));
    // vanta-cli behind a wrapper that notes the mode of the settings file it is given.
    const QString seen = FDir.filePath("settings-seen.txt");
    QFile wrapper(FDir.filePath("vanta-cli-wrapper"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    // The loop looks at every argument and appends mode and path of the one that names a settings
    // file. exec then replaces the shell, so the module gets the real program's output and exit
    // status. arg() fills in %1 and %2 only and leaves the %a and %n of stat alone.
    wrapper.write(QStringLiteral("#!/bin/sh\n"
                                 "for a; do case \"$a\" in *vanta-settings-*) "
                                 "stat -c '%a %n' \"$a\" >> '%1';; esac; done\n"
                                 "exec '%2' \"$@\"\n")
                      .arg(seen, cliProgram())
                      .toUtf8());
    // Closed before use, so that the whole script is on disk when it is started.
    wrapper.close();
    QVERIFY(wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The option set on the task wins over the cli of module_defaults, which puts the wrapper in
    // place of the real program.
    const QString tasks = CSettingsTask + "        cli: " + wrapper.fileName() + "\n";
    for (const QStringList &extra : {QStringList{"--check"}, QStringList{}}) {
        const PlayRun run = FPlay.run(tasks, defaults(port), extra);
        QVERIFY2(run.exitCode == 0, run.output.constData());
    }
    QFile log(seen);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // One line from the check run and one from the real run. trimmed() has removed the last line
    // break, which would otherwise give an empty third entry.
    QCOMPARE(lines.size(), 2);
    for (const QByteArray &line : lines) {
        // A line reads "600 /path/to/file": the mode must be readable and writable by the owner
        // alone, and mid(4) below skips it to get the path.
        QVERIFY2(line.startsWith("600 "), line.constData());
        QVERIFY2(!QFile::exists(QString::fromUtf8(line.mid(4))), line.constData());
    }
    QVERIFY(sim.stop());
}

// The search only reads, so it must give full results under --check too and never report a change.
// The MACs and addresses are sorted before they are compared, which makes the order of the modules
// irrelevant.
void TstJobsAnsible::searchGivesTheModules()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "3", "--port", port, "--db", dataDb()}),
             qPrintable(sim.errors()));
    const PlayRun run = FPlay.run(QStringLiteral(R"(    - vanta.fleet.module_info:
      register: found
    - ansible.builtin.assert:
        that:
          - found is not changed
          - ansible_facts.vanta_modules == found.modules
          - found.modules | map(attribute='mac') | sort == ['02A5C0000001', '02A5C0000002', '02A5C0000003']
          - found.modules | map(attribute='ip') | sort == ['127.0.0.2', '127.0.0.3', '127.0.0.4']
          - found.modules | map(attribute='conflict') | unique == ['none']
          - found.modules[0].version == 'V1.0.0'
)"),
                                  defaults(port), {"--check"});
    QVERIFY2(run.exitCode == 0 && run.stats().value("failed", -1) == 0, run.output.constData());
    QVERIFY(sim.stop());
}

// The first backup task is in check mode by its own keyword, although the play is not: it must
// announce a change but name no file. The second one writes for real, and a stat of each file it
// names shows that all exist with mode 0600.
void TstJobsAnsible::backupKeepsEveryModule()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "2", "--port", port, "--db", dataDb()}),
             qPrintable(sim.errors()));
    // select drops empty values, so the planned list is empty exactly when no module names a file.
    // unique folds equal results into one, so comparing with a single entry checks every module.
    const PlayRun run = FPlay.run(QStringLiteral(R"(    - vanta.fleet.backup:
        dest: %1
      check_mode: true
      register: planned
    - vanta.fleet.backup:
        dest: %1
      register: kept
    - ansible.builtin.stat:
        path: "{{ item }}"
      loop: "{{ kept.modules | map(attribute='file') | list }}"
      register: files
    - ansible.builtin.assert:
        that:
          - planned is changed
          - planned.modules | map(attribute='file') | select | list == []
          - kept is changed
          - files.results | map(attribute='stat.exists') | unique == [true]
          - files.results | map(attribute='stat.mode') | unique == ['0600']
)")
                                      .arg(FDir.filePath("kept")),
                                  defaults(port));
    QVERIFY2(run.exitCode == 0 && run.stats().value("failed", -1) == 0, run.output.constData());
    QVERIFY(sim.stop());
}

// Changes a port with a backup, restores from the same folder, then asks in check mode whether the
// port would have to be set again. That last task reports a change only if the restore has really
// taken the value back.
void TstJobsAnsible::restoreUndoesAnApply()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "2", "--port", port, "--db", dataDb()}),
             qPrintable(sim.errors()));
    // The sent values are lists themselves, so after unique the expected result is a list holding
    // one list: each module was sent LPORT and nothing else.
    const PlayRun run = FPlay.run(QStringLiteral(R"(    - vanta.fleet.apply:
        settings: {LPORT: 9001}
        backup_dir: %1
      register: applied
    - vanta.fleet.restore:
        src: %1
      register: restored
    - vanta.fleet.apply:
        settings: {LPORT: 9001}
      check_mode: true
      register: again
    - ansible.builtin.assert:
        that:
          - applied is changed
          - applied.backup_folder is match('%1/')
          - restored is changed
          - restored.modules | map(attribute='status') | unique == ['verified']
          - restored.modules | map(attribute='sent') | unique == [['LPORT']]
          - again is changed
)")
                                      .arg(FDir.filePath("restore-backups")),
                                  defaults(port));
    QVERIFY2(run.exitCode == 0 && run.stats().value("failed", -1) == 0, run.output.constData());
    QVERIFY(sim.stop());
}

// The simulator reports V2.0.0 once it has taken the upgrade and restarted. The same task is run
// twice in one play: the first must bring the modules from V1.0.0 to V2.0.0, the second must find
// them there and change nothing.
void TstJobsAnsible::wifiUpgradeIsProvedByTheVersion()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "2", "--port", port, "--db", dataDb(), "--wifi",
                        "upg-version=V2.0.0,restart-ms=300"}),
             qPrintable(sim.errors()));
    QFile firmware(FDir.filePath("wifi.bin"));
    QVERIFY(firmware.open(QIODevice::WriteOnly));
    firmware.write(QByteArray(4096, '\x5a'));
    firmware.close();
    const QString upgrade = QStringLiteral(R"(    - vanta.fleet.upgrade:
        kind: wifi
        firmware: %1
        version: V2.0.0
        proof_wait: 20
      register: up
)")
                                .arg(firmware.fileName());
    // replace() works in place, so it is given a copy. Only the registered name differs, which
    // keeps both results for the assert task.
    const QString again = QString(upgrade).replace("register: up", "register: again");
    const PlayRun run = FPlay.run(upgrade + again + QStringLiteral(R"(    - ansible.builtin.assert:
        that:
          - up is changed
          - up.modules | map(attribute='version_after') | unique == ['V2.0.0']
          - up.modules | map(attribute='version_before') | unique == ['V1.0.0']
          - again is not changed
)"),
                                  defaults(port), {"--diff"});
    QVERIFY2(run.exitCode == 0 && run.stats().value("failed", -1) == 0, run.output.constData());
    QVERIFY2(run.output.contains("+VER=V2.0.0"), run.output.constData());
    QVERIFY(sim.stop());
}

// Runs the example playbook as on a machine where its folder does not exist yet: a check run that
// must create and send nothing, a real run that sets everything up, and a repeat that must find
// nothing to change.
void TstJobsAnsible::examplePlaybookOnAFreshPc()
{
    const QString port = QString::number(FreeUdpPort());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "2", "--port", port, "--db", dataDb(), "--verbose"}),
             qPrintable(sim.errors()));
    QFile inventory(FDir.filePath("sites.ini"));
    QVERIFY(inventory.open(QIODevice::WriteOnly));
    // runExample() adds no inventory or interpreter of its own, unlike run(), so both are given
    // here.
    inventory.write("[sites]\nlocalhost ansible_connection=local "
                    "ansible_python_interpreter=/usr/bin/python3\n");
    inventory.close();
    QFile site(FDir.filePath("site-with-key.txt"));
    QVERIFY(site.open(QIODevice::WriteOnly));
    site.write("AT+LPORT=8899\r\n\r\nAT+WSTA=Lab,Secret-0815\r\n");
    site.close();
    const QString pc = FDir.filePath("fresh-pc/vanta"); // its parent does not exist either
    // JSON keeps the types of the variables: the port stays a number and the bind addresses a
    // list, which key=value text for -e would turn into strings. One arg() call fills all five
    // places, so a percent sign in a path is not taken for a placeholder.
    const QString vars = QStringLiteral(R"({"vanta_dir": "%1", "vanta_cli": "%2", "vanta_port": %3,
                          "vanta_bind": ["127.0.0.1"], "vanta_db": "%4", "site_file": "%5"})")
                             .arg(pc, cliProgram(), port, dataDb(), site.fileName());
    const QStringList args{"-i", inventory.fileName(), "-e", vars, "--diff", "-v"};

    const PlayRun check = FPlay.runExample("site.yml", args + QStringList{"--check"});
    QVERIFY2(check.exitCode == 0, check.output.constData());
    QVERIFY2(check.output.contains("+LPORT=8899"), check.output.constData());
    // The check run must not even create the folder.
    QVERIFY(!QFile::exists(pc));
    QTRY_VERIFY2_WITH_TIMEOUT(sim.errors().contains("\"AT+WSTA\\r\\n\""), qPrintable(sim.errors()),
                              10000);
    QVERIFY2(!HasSave(sim.errors()), qPrintable(sim.errors()));

    PlayRun run = FPlay.runExample("site.yml", args);
    // This depends on the tasks of site.yml: two of them change something on a fresh machine. A
    // task added there that reports a change alters this count.
    QVERIFY2(run.exitCode == 0 && run.stats().value("changed") == 2, run.output.constData());
    QVERIFY(QFile::exists(pc + "/last-run.json"));
    // In Qt's permission flags 0x0070 covers the group and 0x0007 all others, so the result is
    // empty only if nobody but the owner can get into the folder.
    QCOMPARE(QFile::permissions(pc + "/backups") & 0x0077, QFileDevice::Permissions());
    run = FPlay.runExample("site.yml", args);
    QVERIFY2(run.exitCode == 0 && run.stats().value("changed") == 0, run.output.constData());
    // The run that changed nothing left no second backup (folders holding keys would pile up).
    QCOMPARE(QDir(pc + "/backups").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    for (const QByteArray &out : {check.output, run.output})
        QVERIFY2(!out.contains("Secret-0815"), out.constData());
    QVERIFY(sim.stop());
}

// A core application is enough: it has the event loop that brings in the simulator's output and
// needs no display.
QTEST_GUILESS_MAIN(TstJobsAnsible)
#include "tst_jobs_ansible.moc"
