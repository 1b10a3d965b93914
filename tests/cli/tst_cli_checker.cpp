// The attribution checker against the real vanta-cli: modsim answers with seeded hostility
// (late, repeated, lost and stray answers), vanta-cli writes, reads, backs up and restores, and
// every result it reports is held up to the truth modsim dumps afterwards. Zero wrong results;
// failed or uncertain ones are counted and printed. VANTA_CHECKER_SEEDS=N runs N seeds a row.

#include "CliProcess.h"
#include "TruthCheck.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Four minutes, given to each vanta-cli run on its own and not to a whole row: a seed with jobs
// makes five such runs, one without makes two.
constexpr int CRunMs = 240000;

// Returns an empty object when stdout holds no JSON object, since a failed parse yields a null
// document. Callers therefore test isEmpty() and show AErr, which is filled on success too and
// overwritten by the next call.
QJsonObject RunJson(const QStringList &AArgs, QString *AErr)
{
    TChildProcess p;
    // The exit code goes only into the error text. A run that exits non-zero but prints its JSON
    // is still checked, because failed commands are an expected outcome here.
    const int rc = p.Run(cliProgram(), AArgs, CRunMs);
    *AErr = QStringLiteral("exit %1: %2").arg(rc).arg(QString::fromUtf8(p.Stderr()).right(600));
    return QJsonDocument::fromJson(p.Stdout()).object();
}

} // namespace

class TstCliChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noReportedResultIsWrong_data()
    {
        // The hostile options are passed unchanged to modsim, while interval and resends go to
        // vanta-cli; jobs adds the backup and restore steps.
        QTest::addColumn<QStringList>("hostile");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("resends");
        QTest::addColumn<bool>("jobs");
        QTest::addColumn<int>("seeds");
        QTest::newRow("20% repeated, delays 0-200 ms")
            << QStringList{"--answer-delay", "0-200", "--duplicate", "0.2"} << 1000 << 3 << true
            << 1;
        QTest::newRow("every answer twice")
            << QStringList{"--duplicate", "1", "--duplicate-delay", "0-100"} << 1000 << 3 << false
            << 1;
        // An answer delayed 700 ms arrives after the sends due at 300 and 600 ms, so it must still
        // be matched to the right command.
        QTest::newRow("answers later than the resends, 100-700 ms, interval 300 ms")
            << QStringList{"--answer-delay", "100-700"} << 300 << 5 << false << 1;
        QTest::newRow("lost and stray answers")
            << QStringList{"--answer-delay", "0-100", "--lose", "0.05", "--stale", "0.05"} << 500
            << 3 << true << 1;
    }
    void noReportedResultIsWrong()
    {
        QFETCH(QStringList, hostile);
        QFETCH(int, interval);
        QFETCH(int, resends);
        QFETCH(bool, jobs);
        QFETCH(int, seeds);
        // An unset or non-numeric variable reads as 0 and leaves the row's own count. A value of 5
        // runs seeds 1 to 5 in every row.
        if (const int soak = qEnvironmentVariableIntValue("VANTA_CHECKER_SEEDS"); soak > 0)
            seeds = soak;
        // One checker collects the results of all seeds, so the row is judged once, after the
        // loop.
        TTruthCheck check;
        for (int seed = 1; seed <= seeds; ++seed)
            RunSeed(hostile, interval, resends, jobs, seed, check);
        // Printed before the verdicts, so the counts also appear when the row fails.
        qInfo("%s", qPrintable(check.Summary()));
        QVERIFY2(check.Wrong.isEmpty(), qPrintable(check.Wrong.join(QStringLiteral("; "))));
        // Without this, a row in which every command failed would pass, having reported nothing
        // wrong.
        QVERIFY2(check.iOk > 0, "nothing ended ok");
    }

private:
    // A write of three commands (the module refuses the second), a read at once after it, then
    // (AbJobs) a backup, other values, and the restore of the backup; the truth after each step.
    void RunSeed(const QStringList &AHostile, int AiInterval, int AiResends, bool AbJobs,
                 int AiSeed, TTruthCheck &ACheck)
    {
        // Declared before sim and so destroyed after it: modsim's dump file lies in this
        // directory.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString port = QString::number(FreeUdpPort());
        ModsimProcess sim;
        QVERIFY2(sim.start(QStringList{"--count", "2", "--port", port, "--db", dataDb(), "--module",
                                       "1:error=LANN", "--seed", QString::number(AiSeed), "--dump",
                                       dir.filePath("truth.json")} +
                           AHostile),
                 qPrintable(sim.errors()));
        const QStringList cli{"--json",
                              "--bind",
                              "127.0.0.1",
                              "--port",
                              port,
                              "--db",
                              dataDb(),
                              "--interval",
                              QString::number(AiInterval),
                              "--resend",
                              QString::number(AiResends),
                              "--wait",
                              "1500"};
        QString err;
        QList<ModsimTruth> truth;
        QString why;

        const QJsonObject set =
            RunJson(cli + QStringList{"set", "127.0.0.2", "WANN=STATIC,10.1.2.3,255.0.0.0,10.0.0.1",
                                      "LANN=10.9.9.9,255.255.0.0", "TCPTO=77"},
                    &err);
        QVERIFY2(!set.isEmpty(), qPrintable(err));
        // No dump or pause comes between the set and this read, so late answers to the set can
        // still be on their way.
        const QJsonObject read = RunJson(cli + QStringList{"read", "127.0.0.2"}, &err);
        QVERIFY2(!read.isEmpty(), qPrintable(err));
        // One dump serves both checks, as the read changes no values.
        QVERIFY(sim.requestDump());
        QVERIFY2(ModsimProcess::readDump(sim.dumpPath(), &truth, &why), qPrintable(why));
        ACheck.CheckSet(set, truth);
        ACheck.CheckRead(read, truth);
        if (!AbJobs) {
            QVERIFY(sim.stop());
            return;
        }

        const QString backups = dir.filePath("backups");
        const QJsonObject backup = RunJson(cli + QStringList{"backup", "127.0.0.3", backups}, &err);
        QVERIFY2(!backup.isEmpty(), qPrintable(err));
        // Moves the module away from the backed-up values, so that the restore has something to
        // put back.
        const QJsonObject other = RunJson(
            cli + QStringList{"set", "127.0.0.3", "TCPTO=5", "UART=9600,7,2,EVEN,NFC"}, &err);
        QVERIFY2(!other.isEmpty(), qPrintable(err));
        QVERIFY(sim.requestDump());
        QVERIFY2(ModsimProcess::readDump(sim.dumpPath(), &truth, &why), qPrintable(why));
        ACheck.CheckSet(other, truth);
        const QJsonObject restore =
            RunJson(cli + QStringList{"restore", "127.0.0.3", backups}, &err);
        QVERIFY2(!restore.isEmpty(), qPrintable(err));
        // A fresh dump is needed, since the previous one shows the values from before the restore.
        QVERIFY(sim.requestDump());
        QVERIFY2(ModsimProcess::readDump(sim.dumpPath(), &truth, &why), qPrintable(why));
        ACheck.CheckVerified(restore, truth);
        QVERIFY(sim.stop());
    }
};

QTEST_GUILESS_MAIN(TstCliChecker)
#include "tst_cli_checker.moc"
