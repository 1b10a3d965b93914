// Commissioning from vanta-cli against simulated modules on loopback: twenty modules each given
// its own address and name from a sheet, restarted and found again by their MACs at their new
// addresses; one static address for many refused with nothing on the wire; a backup's sheet
// applied back unchanged, a spreadsheet's formula kept as text on the way.

#include "CliProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/ModuleProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString macOf(int n)
{
    return QStringLiteral("02A5C0%1").arg(n, 6, 16, QLatin1Char('0')).toUpper();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QJsonObject jsonFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object()
                                       : QJsonObject();
}

} // namespace

class TstJobsCommission : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void twentyModulesFromASheet();
    void backupSheetAppliedBack();

private:
    QStringList net(const QStringList &args) const { return FNet + args; }

    quint16 FPort = 0;
    QStringList FNet;
};

void TstJobsCommission::init()
{
    FPort = FreeUdpPort();
    FNet = {"--port",     QString::number(FPort),
            "--bind",     "127.0.0.1",
            "--wait",     "400",
            "--interval", "100",
            "--resend",   "0",
            "--db",       dataDb()};
}

void TstJobsCommission::twentyModulesFromASheet()
{
    constexpr int count = 20;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModsimProcess sim;
    QVERIFY2(
        sim.start({"--count", QString::number(count), "--port", QString::number(FPort), "--db",
                   dataDb(), "--wifi", "restart-ms=100", "--dump", dir.filePath("truth.json")}),
        qPrintable(sim.errors()));

    // One static address for every module, from a file or repeated down a sheet: refused
    // before a single command goes out, naming the command and the count.
    const QByteArray wann = "STATIC,127.0.9.50,255.255.255.0,127.0.9.1";
    QVERIFY(writeFile(dir.filePath("same.txt"), "AT+WANN=" + wann + "\r\n"));
    QByteArray same = "mac,WANN,MID\r\n";
    for (int n = 1; n <= count; ++n)
        same += macOf(n).toLatin1() + ",\"" + wann + "\",Cell-" + QByteArray::number(n) + "\r\n";
    QVERIFY(writeFile(dir.filePath("same.csv"), same));
    const CliRun fromFile = runCli(net({"apply", "all", dir.filePath("same.txt")}));
    QCOMPARE(fromFile.exitCode, 2);
    QVERIFY2(fromFile.err.contains("AT+WANN=" + wann +
                                   " would give 20 modules the same static "
                                   "address"),
             qPrintable(fromFile.err));
    const CliRun fromSheet = runCli(net({"apply", "all", "--sheet", dir.filePath("same.csv")}));
    QCOMPARE(fromSheet.exitCode, 2);
    QVERIFY2(fromSheet.err.contains("would give 20 modules the same static address"),
             qPrintable(fromSheet.err));
    QVERIFY(sim.requestDump());
    QList<ModsimTruth> truth;
    QString error;
    QVERIFY2(ModsimProcess::readDump(sim.dumpPath(), &truth, &error), qPrintable(error));
    QCOMPARE(truth.size(), count);
    for (const ModsimTruth &m : truth)
        QVERIFY2(m.writes.isEmpty(), qPrintable(m.mac));

    // Each its own row: a new address on another subnet of loopback and a name with a comma.
    QByteArray sheet = "mac,WANN,MID\r\n";
    for (int n = 1; n <= count; ++n)
        sheet += macOf(n).toLatin1() + ",\"STATIC,127.0.9." + QByteArray::number(49 + n) +
                 ",255.255.255.0,127.0.9.1\",\"\"\"Line 3, cell " + QByteArray::number(n) +
                 "\"\"\"\r\n";
    QVERIFY(writeFile(dir.filePath("sheet.csv"), sheet));
    const QString report = dir.filePath("report.json");
    const CliRun apply = runCli(net({"apply", "all", "--sheet", dir.filePath("sheet.csv"),
                                     "--restart", "--proof-wait", "10", "--report", report}));
    QVERIFY2(apply.exitCode == 0, qPrintable(apply.err + apply.out));
    const QJsonObject doc = jsonFile(report);
    QCOMPARE(doc["job"]["sheet"].toString(), dir.filePath("sheet.csv"));
    QVERIFY(!doc["job"]["fileSha256"].toString().isEmpty());
    const QJsonArray results = doc["results"].toArray();
    QCOMPARE(results.size(), count);
    for (const QJsonValue &r : results) {
        const int n = r["module"]["mac"].toString().right(6).toInt(nullptr, 16);
        const QString ip = QStringLiteral("127.0.9.%1").arg(49 + n);
        QCOMPARE(r["status"].toString(), QStringLiteral("verified"));
        QCOMPARE(r["detail"].toString(), "restarted, found again at " + ip);
        QCOMPARE(r["module"]["ip"].toString(), ip);
        // The module itself, asked at its new address by the test: its name, its address.
        QCOMPARE(AskModule(ip, FPort, "MID"),
                 "+OK=\"Line 3, cell " + QByteArray::number(n) + "\"\r\n\r\n");
        QVERIFY(AskModule(ip, FPort, "WANN").startsWith("+OK=STATIC," + ip.toLatin1() + ","));
    }
    QVERIFY(sim.stop());
}

void TstJobsCommission::backupSheetAppliedBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ModsimProcess sim;
    QVERIFY2(sim.start({"--count", "3", "--port", QString::number(FPort), "--db", dataDb()}),
             qPrintable(sim.errors()));
    // Names come from the network: one that a spreadsheet would run as a formula.
    QCOMPARE(runCli(net({"set", macOf(2), "MID==1+2"})).exitCode, 0);

    const QString fleet = dir.filePath("fleet.csv");
    const CliRun backup = runCli(net({"backup", "all", dir.filePath("b"), "--sheet-out", fleet}));
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
    QFile f(fleet);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    const QByteArray text = f.readAll();
    f.close();
    QVERIFY2(text.startsWith("mac,MID,"), text.constData());
    QVERIFY2(text.contains("\r\n" + macOf(2).toLatin1() + ",'=1+2,"), text.constData());

    // Applied back as it is, the sheet changes nothing.
    const CliRun same = runCli(net({"apply", "all", "--sheet", fleet}));
    QVERIFY2(same.exitCode == 0, qPrintable(same.err + same.out));
    QCOMPARE(same.out.count("\tUNCHANGED\n"), 3);

    // One row edited: a setting that needs a restart is stored, and said not to be in effect;
    // a module without a row is left alone.
    QVERIFY(writeFile(dir.filePath("one.csv"), "mac,UART,TCPTO\r\n" + macOf(1).toLatin1() +
                                                   ",\"9600,8,1,NONE,NFC\",120\r\n"));
    const CliRun one =
        runCli(net({"apply", "all", "--sheet", dir.filePath("one.csv"), "--verify"}));
    QCOMPARE(one.exitCode, 0);
    QVERIFY2(
        one.lines().contains("127.0.0.2\t" + macOf(1) + "\tVERIFIED (takes effect after restart)"),
        qPrintable(one.out));
    QVERIFY2(one.lines().contains("127.0.0.3\t" + macOf(2) + "\tSKIPPED (not in the sheet)"),
             qPrintable(one.out));

    // Addresses in sequence that would land on a module found on the network: refused.
    const CliRun taken =
        runCli(net({"apply", "all", "--assign-ip", "127.0.0.3/8", "--name", "Line3-{n}"}));
    QCOMPARE(taken.exitCode, 2);
    QVERIFY2(
        taken.err.contains("127.0.0.3 for " + macOf(1) + " is in use by the module " + macOf(2)),
        qPrintable(taken.err));
    QVERIFY(sim.stop());
}

QTEST_GUILESS_MAIN(TstJobsCommission)
#include "tst_jobs_commission.moc"
