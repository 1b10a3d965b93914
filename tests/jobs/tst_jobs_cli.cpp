// Fleet jobs as a technician runs them from vanta-cli, against three simulated modules on
// loopback (on a port of the test's own): a backup, the difference a file would make, the file
// applied and verified, the backup restored; and a job with a refusing and a silent module,
// named in its report and brought to verified by a retry once the fault is gone; the window's
// reports of a grid save and of a quick action retried the same way; two modules with one MAC
// kept apart; a restore that puts back the state before the change; a re-flash proved.

#include "CliProcess.h"
#include "jobs/uFleetJob.h"
#include "jobs/uJobReport.h"
#include "model/uCommaText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/ModuleProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

const QStringList kMacs{"02A5C0000001", "02A5C0000002", "02A5C0000003"};
// The simulator's defaults of these commands, and the file's new values.
const QString kUartBefore = QStringLiteral("115200,8,1,NONE,NFC");
const QString kUartNew = QStringLiteral("9600,8,1,NONE,NFC");

QJsonObject json(const CliRun &run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

QJsonObject resultOf(const QJsonObject &doc, const QString &mac)
{
    for (const QJsonValue &v : doc["results"].toArray())
        if (v["module"]["mac"].toString() == mac)
            return v.toObject();
    return {};
}

QJsonObject changeOf(const QJsonObject &result, const QString &cmd)
{
    for (const QJsonValue &v : result["changes"].toArray())
        if (v["command"].toString() == cmd)
            return v.toObject();
    return {};
}

QMap<QString, QString> statesOf(const QJsonObject &doc)
{
    QMap<QString, QString> states;
    for (const QJsonValue &v : doc["results"].toArray())
        states.insert(v["module"]["mac"].toString(), v["status"].toString());
    return states;
}

void writeUtf8(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TstJobsCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void backupDiffApplyVerifyRestore();
    void rawBytesSurviveBackupAndRestore();
    void failuresNamedThenRetried();
    void retryRunsOnlyWhatWasRun();
    void signalCancelsAndReports();
    void signalKeepsWhatWasAnswered();
    void savesAfterARefusalAreRecorded();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void upgradeReportRetried();
    void windowReportRetried_data();
    void windowReportRetried();
    void repeatedMacKeptApart();
    void restorePutsBackTheStateBeforeTheChange();
    void reflashProvedByRestart_data();
    void reflashProvedByRestart();

private:
    bool startSim(ModsimProcess &sim, const QStringList &extra = {}, int count = 3);
    QStringList net(const QStringList &args) const { return FNet + args; }

    QString FPort;
    QStringList FNet;
};

void TstJobsCli::init()
{
    FPort = QString::number(FreeUdpPort());
    // A short queue interval and no resends keep a silent module's time-out short.
    FNet = {"--port",     FPort, "--bind",   "127.0.0.1", "--wait", "500",
            "--interval", "100", "--resend", "0",         "--db",   dataDb()};
}

bool TstJobsCli::startSim(ModsimProcess &sim, const QStringList &extra, int count)
{
    return sim.start(
        QStringList{"--count", QString::number(count), "--port", FPort, "--db", dataDb()} + extra);
}

void TstJobsCli::backupDiffApplyVerifyRestore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Module 3's firmware refuses one command: its backup keeps the others.
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "3:error=SOCKB"}), qPrintable(sim.errors()));
    const QString file = dir.filePath("site.txt");
    // As a user writes it: a name in quotes, a choice in capitals; the module writes the name
    // back without quotes, and its echo setting in small letters.
    writeUtf8(file, "AT+UART=9600,8,1,NONE,NFC\r\nAT+LPORT=8899\r\n\r\nAT+MID=\"Hall A\"\r\n"
                    "AT+E=ON\r\n");

    // Backup: one importable file per module, named by its MAC, in a new dated folder. Module
    // 3's lacks a command, and that is no success: a restore would leave that value as it is.
    const QString backups = dir.filePath("backups");
    const CliRun backup = runCli(net({"--json", "backup", "all", backups}));
    QCOMPARE(backup.exitCode, 1);
    const QJsonObject backupDoc = json(backup);
    QCOMPARE(backupDoc["status"].toString(), QStringLiteral("failed"));
    QCOMPARE(statesOf(backupDoc),
             (QMap<QString, QString>{{kMacs[0], "ok"}, {kMacs[1], "ok"}, {kMacs[2], "failed"}}));
    const QString folder = backupDoc["job"]["backupFolder"].toString();
    QVERIFY(folder.startsWith(QDir(backups).absolutePath() + "/20"));
    for (const QString &mac : kMacs) {
        QFile f(folder + "/" + mac + ".txt");
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        QCOMPARE(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xFF\xFE")); // the export format: UTF-16LE with its mark
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        QVERIFY2(text.contains("AT+UART=" + kUartBefore + "\r\n"), qPrintable(text));
        QVERIFY2(!text.contains("AT+VER="), qPrintable(text)); // read-only values are not kept
        QCOMPARE(text.contains("AT+SOCKB="), mac != kMacs[2]);
    }
    QCOMPARE(resultOf(backupDoc, kMacs[2])["detail"].toString(),
             QStringLiteral("backup incomplete: AT+SOCKB (+ERR=-1)"));

    // Difference: per module the commands whose values differ, module value -> new value; as
    // diff(1), a difference is exit status 1.
    const CliRun diff = runCli(net({"--json", "diff", "all", file}));
    QCOMPARE(diff.exitCode, 1);
    QCOMPARE(json(diff)["status"].toString(), QStringLiteral("differs"));
    const CliRun diffText = runCli(net({"diff", "all", file}));
    QCOMPARE(diffText.exitCode, 1);
    QVERIFY2(diffText.lines().contains("127.0.0.3\t02A5C0000002\tUART: " + kUartBefore + " -> " +
                                       kUartNew),
             qPrintable(diffText.out));
    QVERIFY2(
        diffText.lines().contains("127.0.0.4\t02A5C0000003\tMID: Vanta-Sim-0003 -> \"Hall A\""),
        qPrintable(diffText.out));

    // Apply with a backup first and verification after; the CSV report has a row per module.
    const QString csv = dir.filePath("apply.csv");
    // One name for all three is what this site wants.
    const CliRun apply = runCli(net({"--json", "apply", "all", file, "--verify", "--backup",
                                     dir.filePath("pre-apply"), "--report", csv, "--allow-same"}));
    QVERIFY2(apply.exitCode == 0, qPrintable(apply.out + apply.err));
    QVERIFY2(apply.err.contains("3 modules: 3 verified"), qPrintable(apply.err));
    const QJsonObject applyDoc = json(apply);
    for (const QString &mac : kMacs) {
        const QJsonObject r = resultOf(applyDoc, mac);
        QCOMPARE(r["status"].toString(), QStringLiteral("verified"));
        QCOMPARE(r["detail"].toString(), QStringLiteral("takes effect after restart"));
        QVERIFY(QFile::exists(r["backupFile"].toString()));
        const QJsonObject uart = changeOf(r, "UART");
        QCOMPARE(uart["before"].toString(), kUartBefore);
        QCOMPARE(uart["after"].toString(), kUartNew);
        QVERIFY(uart["sent"].toBool());
    }
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csvFile.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    // The serial line and the port are stored, not in effect until the module restarts.
    QVERIFY2(rows[1].startsWith("127.0.0.2,02A5C0000001,Vanta-Sim-0001,verified,takes effect "
                                "after restart,"),
             qPrintable(rows[1]));
    QVERIFY2(rows[1].contains("\"UART=" + kUartNew + "; LPORT=8899; MID=\"\"Hall A\"\"; E=on\""),
             qPrintable(rows[1]));

    // A second apply finds nothing to change, sends nothing and says so; a diff finds nothing.
    const CliRun again = runCli(net({"--json", "apply", "all", file, "--verify", "--allow-same"}));
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QCOMPARE(statesOf(json(again)),
             (QMap<QString, QString>{
                 {kMacs[0], "unchanged"}, {kMacs[1], "unchanged"}, {kMacs[2], "unchanged"}}));
    QVERIFY2(again.err.contains("3 modules: 3 unchanged"), qPrintable(again.err));
    for (const QString &mac : kMacs)
        for (const QJsonValue &c : resultOf(json(again), mac)["changes"].toArray())
            QVERIFY2(!c["sent"].toBool() && !c["differs"].toBool(), qPrintable(again.out));
    const CliRun same = runCli(net({"--json", "diff", "all", file}));
    QCOMPARE(same.exitCode, 0);
    QCOMPARE(json(same)["status"].toString(), QStringLiteral("ok"));
    // Unless every command is asked for.
    const CliRun all = runCli(net({"--json", "apply", "127.0.0.2", file, "--send-all"}));
    QVERIFY2(all.exitCode == 0, qPrintable(all.out + all.err));
    for (const QJsonValue &c : resultOf(json(all), kMacs[0])["changes"].toArray())
        QVERIFY2(c["sent"].toBool(), qPrintable(all.out));

    // Restore: each module gets its own backup back, verified; module 3's says what it lacks.
    const CliRun restore = runCli(net({"--json", "restore", "all", backups}));
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.out + restore.err));
    for (const QString &mac : kMacs)
        QCOMPARE(resultOf(json(restore), mac)["status"].toString(), QStringLiteral("verified"));
    QCOMPARE(resultOf(json(restore), kMacs[2])["detail"].toString(),
             QStringLiteral("the backup lacks AT+SOCKB; takes effect after restart"));
    QCOMPARE(resultOf(json(restore), kMacs[0])["detail"].toString(),
             QStringLiteral("takes effect after restart"));
    const CliRun after = runCli(net({"--json", "diff", "127.0.0.3", file}));
    QCOMPARE(changeOf(resultOf(json(after), "02A5C0000002"), "UART")["before"].toString(),
             kUartBefore);
    QCOMPARE(changeOf(resultOf(json(after), "02A5C0000002"), "MID")["before"].toString(),
             QStringLiteral("Vanta-Sim-0002"));
    QVERIFY(sim.stop());
}

// A name with bytes no text encoding gives (a Latin-1 letter, a GBK pair) and a backslash: set
// with escapes, shown in that form by read and search, backed up, overwritten, restored; the
// module ends up holding the very same bytes.
void TstJobsCli::rawBytesSurviveBackupAndRestore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {}, 2), qPrintable(sim.errors()));
    const quint16 port = FPort.toUShort();
    const QByteArray held = "+OK=Caf\xe9\\\xb3\xb5x\r\n\r\n";
    const QString shown = QStringLiteral("Caf\\xE9\\\\\\xB3\\xB5x");

    const CliRun set = runCli(net({"set", "127.0.0.2", "MID=Caf\\xe9\\\\\\xb3\\xB5x"}));
    QVERIFY2(set.exitCode == 0, qPrintable(set.out + set.err));
    QCOMPARE(AskModule("127.0.0.2", port, "MID"), held);

    const CliRun read = runCli(net({"read", "127.0.0.2"}));
    QVERIFY2(read.lines().contains("MID=" + shown), qPrintable(read.out));
    const CliRun readJson = runCli(net({"--json", "read", "127.0.0.2"}));
    bool bFound = false;
    for (const QJsonValue &r : json(readJson)["results"].toArray()) {
        if (r["command"].toString() != QLatin1String("MID"))
            continue;
        bFound = true;
        QCOMPARE(r["values"].toString(), shown);
    }
    QVERIFY2(bFound, qPrintable(readJson.out));
    const CliRun search = runCli(net({"search"}));
    QVERIFY2(search.lines().contains("127.0.0.2\t02A5C0000001\t" + shown + "\tV1.0.0"),
             qPrintable(search.out));

    const QString backups = dir.filePath("backups");
    const CliRun backup = runCli(net({"backup", "127.0.0.2", backups}));
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.out + backup.err));
    QVERIFY(runCli(net({"set", "127.0.0.2", "MID=plain"})).exitCode == 0);
    QCOMPARE(AskModule("127.0.0.2", port, "MID"), QByteArray("+OK=plain\r\n\r\n"));

    const CliRun restore = runCli(net({"--json", "restore", "127.0.0.2", backups}));
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.out + restore.err));
    QCOMPARE(resultOf(json(restore), kMacs[0])["status"].toString(), QStringLiteral("verified"));
    QCOMPARE(AskModule("127.0.0.2", port, "MID"), held);
    QVERIFY(sim.stop());
}

// The command line goes on after a refused save: what the module confirmed after it is
// reported sent, since the module holds it.
void TstJobsCli::savesAfterARefusalAreRecorded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("site.txt");
    writeUtf8(file, "AT+UART=9600,8,1,NONE,NFC\r\nAT+LPORT=8899\r\nAT+TCPTO=77\r\n");
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "1:refuse=LPORT"}, 1), qPrintable(sim.errors()));
    const CliRun apply = runCli(net({"--json", "apply", "all", file}));
    QCOMPARE(apply.exitCode, 1);
    const QJsonObject result = resultOf(json(apply), kMacs[0]);
    QCOMPARE(result["status"].toString(), QStringLiteral("failed"));
    QCOMPARE(changeOf(result, "UART")["sent"].toBool(), true);
    QCOMPARE(changeOf(result, "LPORT")["sent"].toBool(), false);
    QCOMPARE(changeOf(result, "TCPTO")["sent"].toBool(), true);
    QCOMPARE(AskModule("127.0.0.2", FPort.toUShort(), "TCPTO"), QByteArray("+OK=77\r\n\r\n"));
    QVERIFY(sim.stop());
}

void TstJobsCli::failuresNamedThenRetried()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("site.txt");
    writeUtf8(file, "AT+UART=9600,8,1,NONE,NFC\r\nAT+LPORT=8899\r\n");
    const QString report = dir.filePath("report.json");
    {
        ModsimProcess sim;
        // Module 1 confirms the save of UART but keeps its old value.
        QVERIFY2(startSim(sim,
                          {"--module", "1:forget=UART", "--module", "2:silent", "--module",
                           "3:error=LPORT"},
                          4),
                 qPrintable(sim.errors()));
        const CliRun apply = runCli(net({"apply", "all", file, "--verify", "--report", report}));
        QCOMPARE(apply.exitCode, 1);
        QVERIFY2(apply.err.contains("4 modules: 1 verified, 1 differs, 1 failed, 1 timed out"),
                 qPrintable(apply.err));
        QVERIFY2(
            apply.lines().contains("127.0.0.2\t02A5C0000001\tDIFFERS (UART: the module holds " +
                                   kUartBefore + " (sent " + kUartNew + "))"),
            qPrintable(apply.out));
        QVERIFY2(apply.lines().contains("127.0.0.3\t02A5C0000002\tTIMED OUT (no reply to AT+UART)"),
                 qPrintable(apply.out));
        QVERIFY2(
            apply.lines().contains("127.0.0.4\t02A5C0000003\tFAILED (AT+LPORT refused: +ERR=-1)"),
            qPrintable(apply.out));
        QVERIFY(sim.stop());
    }
    QFile reportFile(report);
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QJsonObject doc = QJsonDocument::fromJson(reportFile.readAll()).object();
    QCOMPARE(doc["status"].toString(), QStringLiteral("failed"));
    QCOMPARE(statesOf(doc), (QMap<QString, QString>{{kMacs[0], "differs"},
                                                    {kMacs[1], "timed-out"},
                                                    {kMacs[2], "failed"},
                                                    {"02A5C0000004", "verified"}}));

    // The faults removed, the retry takes exactly the modules that did not end as asked and
    // brings them to verified.
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {}, 4), qPrintable(sim.errors()));
    const CliRun retry = runCli(net({"--json", "retry", report}));
    QVERIFY2(retry.exitCode == 0, qPrintable(retry.out + retry.err));
    const QJsonObject retried = json(retry);
    QCOMPARE(retried["command"].toString(), QStringLiteral("retry"));
    QCOMPARE(statesOf(retried),
             (QMap<QString, QString>{
                 {kMacs[0], "verified"}, {kMacs[1], "verified"}, {kMacs[2], "verified"}}));
    QVERIFY(sim.stop());
}

// A retry sends the file the first run read, or nothing; and a run that found no module leaves
// nothing to retry, which is no success.
void TstJobsCli::retryRunsOnlyWhatWasRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("site.txt");
    writeUtf8(file, "AT+LPORT=8899\r\n");
    const QString report = dir.filePath("report.json");
    const QString none = dir.filePath("none.json");
    {
        ModsimProcess sim;
        QVERIFY2(startSim(sim, {"--module", "2:silent"}, 2), qPrintable(sim.errors()));
        QCOMPARE(runCli(net({"apply", "all", file, "--report", report})).exitCode, 1);
        QCOMPARE(runCli(net({"apply", "127.0.0.9", file, "--report", none})).exitCode, 1);
        QVERIFY(sim.stop());
    }
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--verbose"}, 2), qPrintable(sim.errors()));
    const CliRun nothing = runCli(net({"retry", none}));
    QCOMPARE(nothing.exitCode, 1);
    QVERIFY2(nothing.err.contains("nothing to retry: the report holds no module"),
             qPrintable(nothing.err));

    writeUtf8(file, "AT+LPORT=8899\r\nAT+MID=other\r\n");
    const CliRun changed = runCli(net({"retry", report}));
    QCOMPARE(changed.exitCode, 1);
    QVERIFY2(changed.err.contains("\"" + file + "\" changed since the run of \"" + report + "\""),
             qPrintable(changed.err));
    // Put back as it was, the file is the one the report was made from again.
    writeUtf8(file, "AT+LPORT=8899\r\n");
    const CliRun same = runCli(net({"--json", "retry", report}));
    QVERIFY2(same.exitCode == 0, qPrintable(same.out + same.err));
    QCOMPARE(statesOf(json(same)), (QMap<QString, QString>{{kMacs[1], "ok"}}));
    QVERIFY(sim.stop());
    QVERIFY2(!sim.errors().contains("AT+MID=other"), qPrintable(sim.errors()));
}

void TstJobsCli::signalCancelsAndReports()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("site.txt");
    writeUtf8(file, "AT+UART=9600,8,1,NONE,NFC\r\n");
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "2:silent"}), qPrintable(sim.errors()));
    // The silent module holds the job for seconds; the signal comes long before.
    const QString report = dir.filePath("report.json");
    TChildProcess cli;
    QVERIFY(cli.Launch(cliProgram(), {"--port", FPort, "--bind", "127.0.0.1", "--wait", "300",
                                      "--interval", "500", "--resend", "10", "--db", dataDb(),
                                      "--json", "apply", "all", file, "--report", report}));
    QTest::qWait(1500);
    QCOMPARE(::kill(pid_t(cli.Pid()), SIGINT), 0);
    QVERIFY(cli.WaitForExit(10000));
    QCOMPARE(cli.Process().exitCode(), 128 + SIGINT);
    const QJsonObject doc = QJsonDocument::fromJson(cli.Stdout()).object();
    QCOMPARE(doc["status"].toString(), QStringLiteral("interrupted"));
    QCOMPARE(resultOf(doc, kMacs[1])["status"].toString(), QStringLiteral("cancelled"));
    QFile saved(report);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(saved.readAll()).object()["status"].toString(),
             QStringLiteral("interrupted"));
    QVERIFY(sim.stop());
}

// Module 2 answers the read, then falls silent: the signal comes while its save is still being
// resent, after the others confirmed theirs. What the modules confirmed was sent, and those
// with nothing left to do ended ok; only module 2 was cut short.
void TstJobsCli::signalKeepsWhatWasAnswered()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("site.txt");
    writeUtf8(file, "AT+UART=9600,8,1,NONE,NFC\r\n");
    ModsimProcess sim;
    // Module 2 answers the check of its MAC, the read and the check after it.
    QVERIFY2(startSim(sim, {"--module", "2:silent-after=3"}), qPrintable(sim.errors()));
    TChildProcess cli;
    QVERIFY(cli.Launch(cliProgram(), {"--port", FPort, "--bind", "127.0.0.1", "--wait", "300",
                                      "--interval", "500", "--resend", "10", "--db", dataDb(),
                                      "--verbose", "--json", "apply", "all", file}));
    // Three reads and two saves answered, each module's with the checks of its MAC around them.
    QTRY_VERIFY_WITH_TIMEOUT(cli.Stderr().count("] +OK") >= 13, 20000);
    QCOMPARE(::kill(pid_t(cli.Pid()), SIGINT), 0);
    QVERIFY(cli.WaitForExit(10000));
    QCOMPARE(cli.Process().exitCode(), 128 + SIGINT);
    const QJsonObject doc = QJsonDocument::fromJson(cli.Stdout()).object();
    QCOMPARE(doc["status"].toString(), QStringLiteral("interrupted"));
    QCOMPARE(statesOf(doc),
             (QMap<QString, QString>{{kMacs[0], "ok"}, {kMacs[1], "cancelled"}, {kMacs[2], "ok"}}));
    for (const QString &mac : kMacs) {
        const QJsonObject uart = changeOf(resultOf(doc, mac), "UART");
        QCOMPARE(uart["before"].toString(), kUartBefore);
        QCOMPARE(uart["sent"].toBool(), mac != kMacs[1]);
    }
    QVERIFY(sim.stop());
}

void TstJobsCli::refusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QByteArray>("fileText");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on stdout or stderr
    const QByteArray good = "AT+UART=9600,8,1,NONE,NFC\r\n";
    QTest::newRow("a line that is no setting")
        << good + "AT+Z\r\n"
        << QStringList{"apply", "all", "%FILE%"} << 1 << "line 2: \"AT+Z\" is no setting";
    QTest::newRow("a command twice")
        << good + "AT+uart=9600,8,1,NONE,FC\r\n"
        << QStringList{"apply", "all", "%FILE%"} << 1 << "uart is set twice";
    QTest::newRow("text the network cannot carry")
        << good + "AT+MID=Caf\xc3\xa9\r\n"
        << QStringList{"apply", "all", "%FILE%"} << 1 << "cannot carry";
    QTest::newRow("no such backup folder")
        << good << QStringList{"restore", "all", "%DIR%/none"} << 1 << "not found";
    QTest::newRow("no job report")
        << good << QStringList{"retry", "%FILE%"} << 1 << "is no job report";
    // A window's report of a grid save kept nothing to send again before it kept the text as
    // sent, nor does it keep a key: the retry says so and leaves the module alone.
    const QByteArray windowSave =
        R"({"command": "save", "status": "failed", "message": "", "job": {"action": "apply",
        "target": "window", "file": "", "backupRoot": "", "backupFolder": "", "verify": true,
        "sendAll": false}, "results": [{"module": {"ip": "127.0.0.3", "mac": "02A5C0000002"},
        "status": "failed", "detail": "AT+UART refused", "changes": [{"command": "UART",
        "wanted": "9600,8,1,NONE,NFC", %CHANGE%}]}]})";
    QTest::newRow("an older window report")
        << QByteArray(windowSave).replace("%CHANGE%", R"("sent": false)")
        << QStringList{"retry", "%FILE%"} << 1
        << "for 02A5C0000002 the report keeps no text as it was sent";
    QTest::newRow("a key withheld")
        << QByteArray(windowSave).replace("%CHANGE%", R"("wantedWithheld": true)")
        << QStringList{"retry", "%FILE%"} << 1 << "a report never keeps a key, and UART";
    QTest::newRow("a second command slipped in")
        << QByteArray(windowSave).replace("%CHANGE%", R"("wantedAsSent": "9600,8,1,NONE,NFC
AT+Z")") << QStringList{"retry", "%FILE%"}
        << 1 << "a line break inside the command";
    // A read sends AT+WORD: for an action that is the action itself (a factory reset, a
    // restart), so a file may name only commands a user can set.
    QTest::newRow("a factory reset in the file")
        << good + "AT+RELD=1\r\n"
        << QStringList{"diff", "all", "%FILE%"} << 1 << "line 2: AT+RELD is no setting";
    QTest::newRow("a restart in the file")
        << "AT+Z=1\r\n" + good << QStringList{"apply", "all", "%FILE%"} << 1
        << "line 1: AT+Z is no setting";
    QTest::newRow("leaving configuration mode in the file")
        << good + "AT+ENTM=\r\n"
        << QStringList{"apply", "127.0.0.2", "%FILE%"} << 1 << "line 2: AT+ENTM is no setting";
    QTest::newRow("a read-only value in the file")
        << good + "AT+VER=V9\r\n"
        << QStringList{"diff", "all", "%FILE%"} << 1 << "line 2: AT+VER is no setting";
    // ... nor in a window's report a retry sends again.
    QTest::newRow("a factory reset in a window report")
        << QByteArray(windowSave)
               .replace(R"("command": "UART")", R"("command": "RELD")")
               .replace("%CHANGE%", R"("wantedAsSent": "1")")
        << QStringList{"retry", "%FILE%"} << 1 << "for 02A5C0000002: AT+RELD is no setting";
    // One name or static address to several modules makes them clash on the network.
    QTest::newRow("one name set on all") << good << QStringList{"set", "all", "MID=plc"} << 2
                                         << "AT+MID=plc would give 3 modules the same name";
    QTest::newRow("one static address applied to all")
        << QByteArray("AT+WANN=STATIC,192.168.1.50,255.255.255.0,192.168.1.1\r\n")
        << QStringList{"apply", "all", "%FILE%"} << 2
        << "AT+WANN=STATIC,192.168.1.50,255.255.255.0,192.168.1.1 would give 3 modules the same "
           "static address";
    QTest::newRow("one name applied to all")
        << QByteArray("AT+MID=plc\r\n") << QStringList{"apply", "all", "%FILE%"} << 2
        << "would give 3 modules the same name";
    QTest::newRow("verify belongs to apply")
        << good << QStringList{"diff", "all", "%FILE%", "--verify"} << 2
        << "--verify belongs to apply";
    // A module without a backup in the folder fails alone; the others are restored.
    QTest::newRow("one module without backup")
        << good << QStringList{"restore", "all", "%DIR%/one"} << 1
        << "127.0.0.3\t02A5C0000002\tFAILED (no backup of 02A5C0000002.txt";
}

void TstJobsCli::refusedBeforeAnythingIsSent()
{
    QFETCH(QByteArray, fileText);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("site.txt");
    writeUtf8(file, fileText);
    QVERIFY(QDir(dir.path()).mkdir("one"));
    writeUtf8(dir.filePath("one/02A5C0000001.txt"), "AT+UART=115200,8,1,NONE,NFC\r\n");
    args.replaceInStrings("%FILE%", file).replaceInStrings("%DIR%", dir.path());
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--verbose"}), qPrintable(sim.errors()));
    const CliRun run = runCli(net(args));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(said), qPrintable(run.out + run.err));
    // Nothing of a refused file reached a module.
    writeUtf8(dir.filePath("check.txt"), "AT+UART=9600,8,1,NONE,NFC\r\n");
    const CliRun after = runCli(net({"--json", "diff", "127.0.0.3", dir.filePath("check.txt")}));
    QVERIFY2(after.out.contains("\"before\": \"" + kUartBefore + "\""),
             qPrintable(after.out + after.err));
    QVERIFY(sim.stop());
    // Neither the refused command nor any save reached a module.
    for (const char *never : {"AT+RELD", "AT+Z", "AT+ENTM", "AT+VER=", "AT+MID=", "AT+WANN="})
        QVERIFY2(!sim.errors().contains(QLatin1String(never)), qPrintable(sim.errors()));
}

// An upgrade's report names a module that refused the download; once it takes it, retry
// upgrades exactly that one, with the same firmware, and proves it by its new version.
void TstJobsCli::upgradeReportRetried()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile fw(dir.filePath(QStringLiteral("fw%1.bin").arg(QCoreApplication::applicationPid())));
    QVERIFY(fw.open(QIODevice::WriteOnly) && fw.write(QByteArray(4096, '\x5A')) == 4096);
    fw.close();
    const QString report = dir.filePath("upgrade.json");
    const QStringList upgrading{"--wifi", "upg-version=V2.0.0,restart-ms=300"};
    const QStringList cli{"--port", FPort, "--bind", "127.0.0.1", "--proof-wait", "4"};
    {
        ModsimProcess sim;
        QVERIFY2(startSim(sim, upgrading + QStringList{"--module", "2:upg=err"}),
                 qPrintable(sim.errors()));
        const CliRun run = runCli(cli + QStringList{"--timeout", "3", "--report", report,
                                                    "wifi-upgrade", "all", fw.fileName()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(sim.stop());
    }
    ModsimProcess sim;
    QVERIFY2(startSim(sim, upgrading), qPrintable(sim.errors()));
    const QString again = dir.filePath("again.json");
    const CliRun retry = runCli(cli + QStringList{"--json", "--report", again, "retry", report});
    QVERIFY2(retry.exitCode == 0, qPrintable(retry.out + retry.err));
    const QJsonArray results = json(retry)["results"].toArray();
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0)["module"]["mac"].toString(), kMacs[1]);
    QCOMPARE(results.at(0)["detail"].toString(), QStringLiteral("upgraded V1.0.0 \u2192 V2.0.0"));
    QCOMPARE(retry.err.count(QStringLiteral("AT+HTTPUPG")), 1);
    // The retry's report is an upgrade report again, with the module verified.
    QFile saved(again);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QJsonObject doc = QJsonDocument::fromJson(saved.readAll()).object();
    QCOMPARE(doc["command"].toString(), QStringLiteral("wifi-upgrade"));
    QCOMPARE(statesOf(doc), (QMap<QString, QString>{{kMacs[1], "verified"}}));
    QVERIFY(sim.stop());
}

void TstJobsCli::windowReportRetried_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("wire"); // as the simulator logs what it received
    QTest::addColumn<QString>("done");
    // The grid joins the fields as a save joins them: the comma stays inside one value.
    QTest::newRow("grid save") << "save" << int(TJobAction::Apply) << "MID"
                               << JoinValueList({"Hall, A"}) << R"("AT+MID="Hall, A"\r\n")"
                               << "verified";
    // A quick action goes out as its text was, line end included.
    QTest::newRow("quick action") << "quick" << int(TJobAction::Command) << "AT+MID=\"Hall, B\""
                                  << "AT+MID=\"Hall, B\"\r\n"
                                  << R"("AT+MID="Hall, B"\r\n")"
                                  << "ok";
}

// A report as the window exports it: module 1 ended as asked, 2 and 3 did not. Module 3 is still
// silent at the first retry; the retry's own report brings it through once it answers again.
void TstJobsCli::windowReportRetried()
{
    QFETCH(QString, command);
    QFETCH(int, action);
    QFETCH(QString, cmd);
    QFETCH(QString, wanted);
    QFETCH(QString, wire);
    QFETCH(QString, done);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const bool save = TJobAction(action) == TJobAction::Apply;
    TJobReportHead head;
    head.sCommand = command;
    head.sAction = JobActionWord(TJobAction(action));
    head.sStatus = "failed";
    head.sTarget = "window";
    head.sBackupRoot = save ? dir.filePath("Backups") : QString();
    head.bVerify = save;
    std::vector<TJobRecord> records(3);
    const QList<TJobState> states{TJobState::Verified, TJobState::Failed, TJobState::TimedOut};
    for (int i = 0; i < 3; ++i) {
        records[i].Module = TJobModule{QStringLiteral("127.0.0.%1").arg(i + 2), kMacs[i], QString(),
                                       QString(), false};
        records[i].State = states[i];
        records[i].Changes.push_back(TJobChange{cmd, QString(), wanted, QString()});
    }
    const QString report = dir.filePath("window.json");
    QString error;
    QVERIFY2(WriteJobReport(report, head, records, error), qPrintable(error));
    const auto received = [&](ModsimProcess &sim, int module) {
        return sim.errors().count(
            QStringLiteral("-> 127.0.0.%1:%2 %3").arg(module + 1).arg(FPort, wire));
    };

    const QString again = dir.filePath("again.json");
    {
        ModsimProcess sim;
        QVERIFY2(startSim(sim, {"--verbose", "--module", "3:silent"}), qPrintable(sim.errors()));
        const CliRun retry = runCli(net({"--json", "--report", again, "retry", report}));
        QCOMPARE(retry.exitCode, 1);
        const QJsonObject doc = json(retry);
        QCOMPARE(doc["job"]["action"].toString(), head.sAction);
        QCOMPARE(statesOf(doc),
                 (QMap<QString, QString>{{kMacs[1], done}, {kMacs[2], "timed-out"}}));
        if (save)
            QVERIFY(QFile::exists(doc["job"]["backupFolder"].toString() + "/" + kMacs[1] + ".txt"));
        QVERIFY(sim.stop());
        QCOMPARE(received(sim, 1), 0);
        QCOMPARE(received(sim, 2), 1);
    }
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--verbose"}), qPrintable(sim.errors()));
    const CliRun retry = runCli(net({"--json", "retry", again}));
    QVERIFY2(retry.exitCode == 0, qPrintable(retry.out + retry.err));
    QCOMPARE(statesOf(json(retry)), (QMap<QString, QString>{{kMacs[2], done}}));
    QVERIFY(sim.stop());
    QCOMPARE(received(sim, 3), 1);
}

// Two modules report one MAC (a cloned configuration): each keeps its own backup file, and
// neither is restored or retried, since a module found by that MAC may be the other one.
void TstJobsCli::repeatedMacKeptApart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {"--module", "2:mac=" + kMacs[0]}), qPrintable(sim.errors()));
    const QString backups = dir.filePath("backups");
    const CliRun backup = runCli(net({"--json", "backup", "all", backups}));
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.out + backup.err));
    QSet<QString> files;
    for (const QJsonValue &v : json(backup)["results"].toArray())
        files.insert(QFileInfo(v["backupFile"].toString()).fileName());
    QCOMPARE(files, (QSet<QString>{"02A5C0000001_127.0.0.2.txt", "02A5C0000001_127.0.0.3.txt",
                                   "02A5C0000003.txt"}));

    const QString report = dir.filePath("restore.json");
    const CliRun restore = runCli(net({"--json", "--report", report, "restore", "all", backups}));
    QCOMPARE(restore.exitCode, 1);
    const QString why = QStringLiteral("MAC 02A5C0000001 is reported by another module too: it "
                                       "cannot be told apart");
    for (const QJsonValue &v : json(restore)["results"].toArray()) {
        const bool clone = v["module"]["mac"].toString() == kMacs[0];
        QCOMPARE(v["status"].toString(),
                 clone ? QStringLiteral("not-started") : QStringLiteral("unchanged"));
        QCOMPARE(v["detail"].toString(), clone ? why : QString());
    }
    const CliRun retry = runCli(net({"--json", "retry", report}));
    QCOMPARE(retry.exitCode, 1);
    const QJsonArray again = json(retry)["results"].toArray();
    QCOMPARE(again.size(), 2);
    for (const QJsonValue &v : again) {
        QCOMPARE(v["status"].toString(), QStringLiteral("not-started"));
        QCOMPARE(v["detail"].toString(), why);
    }
    // Each still has its own name: nothing of the other's went to it.
    QCOMPARE(AskModule("127.0.0.2", FPort.toUShort(), "MID"),
             QByteArray("+OK=Vanta-Sim-0001\r\n\r\n"));
    QCOMPARE(AskModule("127.0.0.3", FPort.toUShort(), "MID"),
             QByteArray("+OK=Vanta-Sim-0002\r\n\r\n"));
    QVERIFY(sim.stop());
}

// An apply backs up what it changes; a second, idle run makes no backup, so a restore of the
// root puts back the state before the change, names the file it used and first keeps what it
// overwrites; a second restore passes over that copy and changes nothing, and restoring the
// copy by name undoes the restore.
void TstJobsCli::restorePutsBackTheStateBeforeTheChange()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModsimProcess sim;
    QVERIFY2(startSim(sim, {}, 1), qPrintable(sim.errors()));
    const QString file = dir.filePath("site.txt");
    writeUtf8(file, "AT+UART=9600,8,1,NONE,NFC\r\n");
    const QString backups = dir.filePath("backups");
    const QStringList apply{"--json", "apply", "all", file, "--backup", backups};
    const CliRun first = runCli(net(apply));
    QVERIFY2(first.exitCode == 0, qPrintable(first.out + first.err));
    const QString before = resultOf(json(first), kMacs[0])["backupFile"].toString();
    QVERIFY(QFile::exists(before));
    const CliRun idle = runCli(net(apply));
    QVERIFY2(idle.exitCode == 0, qPrintable(idle.out + idle.err));
    QCOMPARE(json(idle)["job"].toObject()["backupFolder"].toString(), QString());
    QCOMPARE(QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    const QString saved = dir.filePath("saved");
    const CliRun restore = runCli(net({"--json", "restore", "all", backups, "--backup", saved}));
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.out + restore.err));
    const QJsonObject restored = resultOf(json(restore), kMacs[0]);
    QCOMPARE(restored["status"].toString(), QStringLiteral("verified"));
    QCOMPARE(restored["backupFile"].toString(), before);
    QCOMPARE(AskModule("127.0.0.2", FPort.toUShort(), "UART"),
             QByteArray("+OK=" + kUartBefore.toLatin1() + "\r\n\r\n"));
    const QString copy = json(restore)["job"].toObject()["backupFolder"].toString();
    QVERIFY2(copy.startsWith(QDir(saved).absolutePath() + "/20") &&
                 copy.endsWith("-before-restore"),
             qPrintable(copy));

    // Into the same root, the copy is still passed over by a restore of the root.
    const CliRun twice = runCli(net({"--json", "restore", "all", backups, "--backup", backups}));
    QVERIFY2(twice.exitCode == 0, qPrintable(twice.out + twice.err));
    QCOMPARE(resultOf(json(twice), kMacs[0])["status"].toString(), QStringLiteral("unchanged"));
    QCOMPARE(json(twice)["job"].toObject()["backupFolder"].toString(), QString());
    const CliRun undo = runCli(net({"--json", "restore", kMacs[0], copy}));
    QVERIFY2(undo.exitCode == 0, qPrintable(undo.out + undo.err));
    QCOMPARE(AskModule("127.0.0.2", FPort.toUShort(), "UART"),
             QByteArray("+OK=" + kUartNew.toLatin1() + "\r\n\r\n"));
    // One module's file is no backup of every module.
    const CliRun one = runCli(net({"restore", "all", before}));
    QCOMPARE(one.exitCode, 1);
    QVERIFY2(one.err.contains("is one module's backup"), qPrintable(one.err));
    QVERIFY(sim.stop());
}

void TstJobsCli::reflashProvedByRestart_data()
{
    QTest::addColumn<QStringList>("wifi");
    QTest::addColumn<QStringList>("expect");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    const QStringList same{"--expect-version", "V1.0.0"};
    QTest::newRow("same version, restarted")
        << QStringList{"upg-version=V1.0.0,restart-ms=1200"} << same << 0 << "ok"
        << "re-flashed V1.0.0 (restarted)";
    QTest::newRow("same version, never restarted")
        << QStringList{"restart-ms=1200"} << same << 1 << "failed"
        << "not confirmed: still reports V1.0.0 and was not seen restarting";
    QTest::newRow("same version, nothing expected")
        << QStringList{"upg-version=V1.0.0,restart-ms=1200"} << QStringList{} << 1 << "failed"
        << "not confirmed: still reports V1.0.0";
    QTest::newRow("not the version expected")
        << QStringList{"upg-version=V2.0.0,restart-ms=300"}
        << QStringList{"--expect-version", "V3.0.0"} << 1 << "failed"
        << "not confirmed: reports V2.0.0, not V3.0.0";
}

// A re-flash of the version a module has is proved by the module going away (its restart)
// and coming back by its MAC reporting the version expected.
void TstJobsCli::reflashProvedByRestart()
{
    QFETCH(QStringList, wifi);
    QFETCH(QStringList, expect);
    QFETCH(int, exitCode);
    QFETCH(QString, status);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile fw(dir.filePath("fw.bin"));
    QVERIFY(fw.open(QIODevice::WriteOnly) && fw.write(QByteArray(2048, '\x5A')) == 2048);
    fw.close();
    ModsimProcess sim;
    QVERIFY2(startSim(sim, QStringList{"--wifi"} + wifi, 1), qPrintable(sim.errors()));
    const CliRun run = runCli(QStringList{"--port", FPort, "--bind", "127.0.0.1", "--wait", "500",
                                          "--proof-wait", "3", "--timeout", "3", "--json"} +
                              expect + QStringList{"wifi-upgrade", "all", fw.fileName()});
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    const QJsonArray results = json(run)["results"].toArray();
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0)["status"].toString(), status);
    QCOMPARE(results.at(0)["detail"].toString(), detail);
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TstJobsCli)
#include "tst_jobs_cli.moc"
