// vanta-cli's Wi-Fi commands end to end: the real executable, simulated modules that fetch the
// firmware from real download server processes, and the station settings.

#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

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
#include <unistd.h>

// Runs the real vanta-cli against three simulated modules on loopback and checks its exit code,
// its output and what is left behind afterwards. startSim comes first in a test that talks to
// modules: it picks a port and stores the matching options in FNet, which the runs then put in
// front of their own arguments. The upgrade tests serve a file made by WriteFirmware and look for
// its name in the process list, to see that download servers run while they should and are gone at
// the end. The join tests ask the module in a second run what it stored.
class TstCliWifi : public QObject
{
    Q_OBJECT
    QStringList FNet;

    bool startSim(ModsimProcess &sim, const QStringList &extra)
    {
        const QString port = QString::number(FreeUdpPort());
        // Assigned, not appended: one test object serves all the data rows, and the options of the
        // last row's port must not pile up.
        FNet = {QStringLiteral("--port"), port, QStringLiteral("--bind"),
                QStringLiteral("127.0.0.1")};
        return sim.start(QStringList{QStringLiteral("--count"), QStringLiteral("3"),
                                     QStringLiteral("--base"), QStringLiteral("127.0.0.30"),
                                     QStringLiteral("--port"), port} +
                         extra);
    }

    // A firmware file of ASize bytes named after this test process, so the servers that serve
    // it can be told from those of other tests running at the same time.
    static QString WriteFirmware(const QTemporaryDir &ADir, const QString &AsPrefix, int ASize)
    {
        QFile fw(ADir.filePath(
            QStringLiteral("%1%2.bin").arg(AsPrefix).arg(QCoreApplication::applicationPid())));
        // An empty string means failure, so callers check it before use. On success the file is
        // closed, and its last bytes written out, as fw goes out of scope, before a server can
        // open it.
        if (!fw.open(QIODevice::WriteOnly) || fw.write(QByteArray(ASize, '\x5A')) != ASize)
            return QString();
        return fw.fileName();
    }

    // Processes whose command line names the file: servers left running.
    static int ProcessesServing(const QString &AsName)
    {
        int count = 0;
        // The names in /proc that are not processes do no harm: they cannot be opened here or do
        // not contain the file name.
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            // The arguments are separated by zero bytes, so the search is done on raw bytes. A
            // process that ended since the listing fails to open, and one that ended but was not
            // yet waited for reads as empty; neither counts.
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(AsName.toUtf8()))
                ++count;
        }
        return count;
    }

private Q_SLOTS:
    // Each module is upgraded through its own server, then found again by its MAC: it counts as
    // upgraded only when it reports the image's version. A module that cannot reach our server
    // is failed before anything is sent to it. The report file holds the same, in the jobs'
    // words, with the version before and after.
    void upgradeAll_data()
    {
        QTest::addColumn<QStringList>("modsim");
        // One entry per module in results, details and jobWords, in the order of the MACs. A
        // detail is just the expected beginning of the text, so an empty one accepts whatever the
        // module's failure says.
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QStringList>("jobWords");
        QTest::addColumn<int>("commands"); // AT+HTTPUPG sent
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("exitCode");
        const QString up = QStringLiteral("upgraded V1.0.0 \u2192 V2.0.0");
        const QStringList upgrading{"--wifi", "upg-version=V2.0.0,restart-ms=300"};
        // The suffix of the report name selects its format, and the rows alternate between JSON
        // and CSV so that both are covered.
        QTest::newRow("all upgraded")
            << upgrading << QStringList{"ok", "ok", "ok"} << QStringList{up, up, up}
            << QStringList{"verified", "verified", "verified"} << 3 << "r.json" << 0;
        // All three modules get the command, hence 3, though two of them fail. The stalled one is
        // given up after the 3 s of --timeout, which is where the number in its text comes from.
        QTest::newRow("one refuses, one is silent")
            << upgrading + QStringList{"--module", "2:upg=err", "--module", "3:upg=stall"}
            << QStringList{"ok", "failed", "timed-out"} << QStringList{up, "", "no word for 3 s"}
            << QStringList{"verified", "failed", "timed-out"} << 3 << "r.csv" << 1;
        // Module 2 gets no new version, so it comes back with the old one. Module 3 stays away for
        // 60000 ms, far beyond the 4 s of --proof-wait, so its new version cannot be confirmed.
        QTest::newRow("not confirmed")
            << QStringList{"--module", "1:upg-version=V2.0.0,restart-ms=300", "--module",
                           "3:upg-version=V2.0.0,restart-ms=60000"}
            << QStringList{"ok", "failed", "timed-out"}
            << QStringList{up, "not confirmed: still reports V1.0.0",
                           "not confirmed: not found again within 4 s"}
            << QStringList{"verified", "failed", "timed-out"} << 3 << "r.json" << 1;
        QTest::newRow("server not reachable from one")
            << upgrading + QStringList{"--module", "3:said-ip=192.0.2.77"}
            << QStringList{"ok", "ok", "failed"}
            << QStringList{up, up, "server not reachable from the module: "}
            << QStringList{"verified", "verified", "failed"} << 2 << "r.csv" << 1;
    }
    void upgradeAll()
    {
        QFETCH(QStringList, modsim);
        QFETCH(QStringList, results);
        QFETCH(QStringList, details);
        QFETCH(QStringList, jobWords);
        QFETCH(int, commands);
        QFETCH(QString, report);
        QFETCH(int, exitCode);
        ModsimProcess sim;
        QVERIFY2(startSim(sim, modsim), qPrintable(sim.errors()));
        QTemporaryDir dir;
        // The blank in the prefix is wanted: the path has to survive the way to the server process
        // as one argument. 120 * 1024 is the 122880 looked for in the progress text below.
        const QString file = WriteFirmware(dir, QStringLiteral("fw "), 120 * 1024);
        QVERIFY(!file.isEmpty());
        const QString name = QFileInfo(file).fileName();
        const QString reportFile = dir.filePath(report);

        // Short limits keep the failing rows quick. Both must stay longer than the 300 ms restart
        // of the modules that succeed.
        const CliRun run =
            runCli(FNet + QStringList{QStringLiteral("--json"), QStringLiteral("--timeout"),
                                      QStringLiteral("3"), QStringLiteral("--proof-wait"),
                                      QStringLiteral("4"), QStringLiteral("--report"), reportFile,
                                      QStringLiteral("wifi-upgrade"), QStringLiteral("all"), file});
        QCOMPARE(run.exitCode, exitCode);
        const QJsonArray upgrades = QJsonDocument::fromJson(run.out.toUtf8())
                                        .object()
                                        .value(QStringLiteral("results"))
                                        .toArray();
        QCOMPARE(upgrades.size(), 3);
        // A set, so two modules sharing a port would make it smaller than the number of commands.
        // In the row with the unreachable module it must hold two ports, not three.
        QSet<int> ports;
        for (int i = 0; i < 3; ++i) {
            const QJsonObject item = upgrades.at(i).toObject();
            QCOMPARE(item["module"]["mac"].toString(), QStringLiteral("02A5C000000%1").arg(i + 1));
            QCOMPARE(item.value(QStringLiteral("status")).toString(), results.at(i));
            QVERIFY2(item["detail"].toString().startsWith(details.at(i)),
                     qPrintable(item["detail"].toString()));
            if (item.contains(QStringLiteral("port")))
                ports << item.value(QStringLiteral("port")).toInt();
        }
        QCOMPARE(ports.size(), commands); // each module through its own server
        QCOMPARE(run.err.count(QStringLiteral("AT+HTTPUPG")), commands);
        QVERIFY2(run.err.contains(QStringLiteral("of 122880 bytes")), qPrintable(run.err));
        // The run has ended, so neither a server nor the command line itself may still name the
        // file.
        QCOMPARE(ProcessesServing(name), 0);

        QFile saved(reportFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        if (report.endsWith(QLatin1String(".csv"))) {
            const QStringList rows =
                QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(rows.size(), 4); // a header and one row per module
            for (int i = 0; i < 3; ++i) {
                // The commas on both sides make the word match a whole cell and not part of a
                // detail text.
                QVERIFY2(
                    rows.at(i + 1).contains(QLatin1Char(',') + jobWords.at(i) + QLatin1Char(',')),
                    qPrintable(rows.at(i + 1)));
                QVERIFY(rows.at(i + 1).contains(QStringLiteral("VER=V1.0.0")));
            }
            // Checked for module 1 alone, as it is the one that gets upgraded in each of the data
            // rows.
            QVERIFY(rows.at(1).contains(QStringLiteral("VER=V2.0.0")));
            return;
        }
        const QJsonObject doc = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(doc["command"].toString(), QStringLiteral("wifi-upgrade"));
        const QJsonArray rows = doc["results"].toArray();
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject row = rows.at(i).toObject();
            QCOMPARE(row["status"].toString(), jobWords.at(i));
            const QJsonObject version = row["changes"].toArray().at(0).toObject();
            QCOMPARE(version["before"].toString(), QStringLiteral("V1.0.0"));
            // Three cases: a verified module reports the new version; one that was found again but
            // not upgraded still reports the old; for one without an "after" the missing value
            // reads as an empty string, equal to QString().
            QCOMPARE(version["after"].toString(),
                     jobWords.at(i) == QLatin1String("verified") ? QStringLiteral("V2.0.0")
                     : version.contains(QStringLiteral("after")) ? QStringLiteral("V1.0.0")
                                                                 : QString());
        }
    }

    // A signal to the command line alone (not its process group) ends every download server
    // and still gives the results so far; the exit status tells the signal.
    void signalStopsTheServers_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        // The shell's convention of 128 plus the signal number: 2 gives 130, 15 gives 143 and 1
        // gives 129.
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
    }
    void signalStopsTheServers()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        ModsimProcess sim;
        // Stalled downloads never finish, so the servers are still running when the signal comes.
        QVERIFY2(startSim(sim, {QStringLiteral("--wifi"), QStringLiteral("upg=stall")}),
                 qPrintable(sim.errors()));
        QTemporaryDir dir;
        const QString file = WriteFirmware(dir, QStringLiteral("sig"), 4096);
        QVERIFY(!file.isEmpty());
        const QString name = QFileInfo(file).fileName();
        TChildProcess cli;
        QVERIFY(cli.Launch(cliProgram(), FNet + QStringList{QStringLiteral("--json"),
                                                            QStringLiteral("wifi-upgrade"),
                                                            QStringLiteral("all"), file}));
        // The third command on stderr shows that each module has been given its server; a signal
        // sent earlier could find fewer than three to end.
        QTRY_VERIFY_WITH_TIMEOUT(cli.Stderr().count("AT+HTTPUPG") == 3, 20000);
        QCOMPARE(ProcessesServing(name), 4); // three servers and the command line itself
        ::kill(pid_t(cli.Pid()), signal);
        QVERIFY(cli.WaitForExit(10000));
        QCOMPARE(cli.Process().exitCode(), exitCode);
        QCOMPARE(ProcessesServing(name), 0);
        // The results must still be one complete JSON document, even though the run was broken
        // off.
        const QJsonObject doc = QJsonDocument::fromJson(cli.Stdout()).object();
        QCOMPARE(doc["status"].toString(), QStringLiteral("interrupted"));
        const QJsonArray results = doc["results"].toArray();
        QCOMPARE(results.size(), 3);
        for (const QJsonValue &r : results)
            QCOMPARE(r["status"].toString(), QStringLiteral("interrupted"));
    }

    // Ctrl+C in a terminal goes to the whole foreground process group: the download servers,
    // in sessions of their own, do not die of it; the run ends them and reports the signal.
    void ctrlCReachesOnlyTheRun()
    {
        ModsimProcess sim;
        QVERIFY2(startSim(sim, {QStringLiteral("--wifi"), QStringLiteral("upg=stall")}),
                 qPrintable(sim.errors()));
        QTemporaryDir dir;
        const QString file = WriteFirmware(dir, QStringLiteral("ctrlc"), 4096);
        QVERIFY(!file.isEmpty());
        const QString name = QFileInfo(file).fileName();
        TChildProcess cli;
        // A process group of its own, as a shell makes for a foreground job.
        cli.Process().setChildProcessModifier([] { ::setpgid(0, 0); });
        QVERIFY(cli.Launch(cliProgram(), FNet + QStringList{QStringLiteral("--json"),
                                                            QStringLiteral("wifi-upgrade"),
                                                            QStringLiteral("all"), file}));
        QTRY_VERIFY_WITH_TIMEOUT(cli.Stderr().count("AT+HTTPUPG") == 3, 20000);
        // Held while the signal arrives, as a run busy at that moment: the servers must not
        // end before the run itself takes the signal.
        QCOMPARE(::kill(pid_t(cli.Pid()), SIGSTOP), 0);
        // A negative pid addresses the whole process group. The group's number is the run's own
        // pid, thanks to setpgid(0, 0) in the child, and the test itself is not in it. The signal
        // stays pending for the run, which is stopped.
        QCOMPARE(::kill(-pid_t(cli.Pid()), SIGINT), 0);
        // Time for a server to die if the signal did reach it; counting at once could miss that.
        QTest::qWait(500);
        QCOMPARE(ProcessesServing(name), 4); // three servers and the command line itself
        // Once continued, the run takes the pending SIGINT and shuts down its servers itself.
        QCOMPARE(::kill(pid_t(cli.Pid()), SIGCONT), 0);
        QVERIFY(cli.WaitForExit(10000));
        QCOMPARE(cli.Process().exitCode(), 128 + SIGINT);
        QCOMPARE(ProcessesServing(name), 0);
        // Had the servers died of the signal, the run would have taken it for a failed download
        // and not for an interruption.
        QVERIFY2(!cli.Stderr().contains("download server ended"), cli.Stderr().constData());
        const QJsonObject doc = QJsonDocument::fromJson(cli.Stdout()).object();
        QCOMPARE(doc["status"].toString(), QStringLiteral("interrupted"));
        const QJsonArray results = doc["results"].toArray();
        QCOMPARE(results.size(), 3);
        for (const QJsonValue &r : results)
            QCOMPARE(r["status"].toString(), QStringLiteral("interrupted"));
    }

    // Fields go out as the module's replies write them; an open network has its own option, so
    // a key that reads "none" is a key.
    void joinFields_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("stored"); // the module's answer to AT+WSTA
        // A comma would split the field, so the value is put in quotes.
        QTest::newRow("comma and blank")
            << QStringList{QStringLiteral("Cafe, Free"), QStringLiteral("pa,ss")}
            << QStringLiteral("+OK=\"Cafe, Free\",\"pa,ss\"");
        // Quotes inside a value are doubled and the whole is quoted again: "Lab" becomes
        // """Lab""". The key k needs none and goes out bare.
        QTest::newRow("quotes") << QStringList{QStringLiteral("\"Lab\""), QStringLiteral("k")}
                                << QStringLiteral("+OK=\"\"\"Lab\"\"\",k");
        // --open stands in the place of the key, and the module then stores the word none.
        QTest::newRow("open network")
            << QStringList{QStringLiteral("Lab"), QStringLiteral("--open")}
            << QStringLiteral("+OK=Lab,none");
    }
    void joinFields()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, stored);
        ModsimProcess sim;
        QVERIFY2(startSim(sim, {QStringLiteral("--wifi"), QStringLiteral("restart-ms=100")}),
                 qPrintable(sim.errors()));
        const CliRun run = runCli(
            FNet + QStringList{QStringLiteral("wifi-join"), QStringLiteral("127.0.0.31")} + fields);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QTest::qWait(200); // the restart's silence
        // The module is asked in a separate run, so the test sees what was stored and not what the
        // first run believes it sent.
        const CliRun ask =
            runCli(FNet + QStringList{QStringLiteral("send"), QStringLiteral("127.0.0.31"),
                                      QStringLiteral("AT+WSTA")});
        QVERIFY2(ask.out.contains(stored), qPrintable(ask.out));
    }

    void joinRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        // The refusals concern the arguments alone, which is why these rows do without a
        // simulator.
        QTest::newRow("no key, not open") << QStringList{QStringLiteral("Lab")}
                                          << QStringLiteral("or --open for an open network");
        QTest::newRow("key and open")
            << QStringList{QStringLiteral("Lab"), QStringLiteral("k"), QStringLiteral("--open")}
            << QStringLiteral("--open takes no KEY");
        QTest::newRow("key beyond ASCII")
            << QStringList{QStringLiteral("Caf\u00e9"), QStringLiteral("p\u00e4ssw\u00f6rd")}
            << QStringLiteral("U+00E9");
    }
    void joinRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const CliRun run =
            runCli(QStringList{QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("wifi-join"), QStringLiteral("127.0.0.31")} +
                   args);
        // 2 stands for a command line that was turned down, unlike the 1 of a run in which a
        // module failed.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(error), qPrintable(run.err));
    }

    void joinKeepsTheKeyOutOfTheLog()
    {
        ModsimProcess sim;
        QVERIFY2(startSim(sim, {QStringLiteral("--wifi"), QStringLiteral("restart-ms=300")}),
                 qPrintable(sim.errors()));
        // --verbose puts the commands sent on stderr, so there is a log in which the key could
        // show up. The module is named by its MAC here, and the result line gives its address as
        // well.
        const CliRun run =
            runCli(FNet + QStringList{QStringLiteral("--verbose"), QStringLiteral("wifi-join"),
                                      QStringLiteral("02A5C0000002"), QStringLiteral("Vanta-Lab"),
                                      QStringLiteral("my-s3cret"), QStringLiteral("--apsta")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines(), QStringList{QStringLiteral("127.0.0.31\t02A5C0000002\tOK")});
        // Six stars for a key of nine characters: the mask does not give away the length either.
        QVERIFY2(run.err.contains(QStringLiteral("AT+WSTA=Vanta-Lab,******")), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("AT+WMODE=APSTA")));
        QVERIFY(!run.err.contains(QStringLiteral("my-s3cret")));
        // Longer than the 300 ms of restart-ms; asked sooner, the module would not answer.
        QTest::qWait(400); // the restart's silence
        const CliRun ask =
            runCli(FNet + QStringList{QStringLiteral("send"), QStringLiteral("02A5C0000002"),
                                      QStringLiteral("AT+WSTA")});
        // The mask belongs to the log alone: the module must have received the real key.
        QVERIFY2(ask.out.contains(QStringLiteral("+OK=Vanta-Lab,my-s3cret")), qPrintable(ask.out));
    }
};

QTEST_GUILESS_MAIN(TstCliWifi)
#include "tst_cli_wifi.moc"
