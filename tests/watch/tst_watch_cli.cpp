// vanta-cli watch end to end, against simulated modules on loopback (on ports of the test's
// own): its metrics page passes promtool, a real Prometheus scrapes it and sees a stopped
// simulator's module go to 0, a second watcher on the same state folder is refused, a value set
// with vanta-cli becomes one commit touching that module's file only, and a watcher killed with
// -9 starts again with its inventory and history whole.

#include "CliProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "watch/uInventory.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// curl writes the body, then a line break and the status code, so the last line break is where the
// two part: "ok\n" served with 200 arrives as "ok\n\n200" and comes back as "ok\n" and 200. Output
// without a line break is returned whole.
QByteArray httpGet(const QString &url, int *code = nullptr)
{
    QByteArray out;
    const int rc = RunCommand("curl", {"-s", "-w", "\n%{http_code}", "--max-time", "5", url}, &out);
    const int cut = out.lastIndexOf('\n');
    // curl called like this exits with 0 on an HTTP error page too, so the status is read from the
    // text; -1 means that no usable answer came at all.
    if (code != nullptr)
        *code = rc == 0 && cut >= 0 ? out.mid(cut + 1).toInt() : -1;
    return cut >= 0 ? out.left(cut) : out;
}

// Runs git inside the repository and returns its output without the closing line break, so that it
// can be compared with a file name or read as a number. The exit code is not passed on: callers
// judge the text.
QString git(const QString &repo, const QStringList &args)
{
    QByteArray out;
    RunCommand("git", QStringList{"-C", repo} + args, &out);
    return QString::fromUtf8(out).trimmed();
}

} // namespace

// Each test has a state folder and ports of its own: Qt Test calls init before and cleanup after
// every test function, all on one object. The processes are locals of the test functions, so they
// are gone before cleanup removes the folder they wrote to.
class TstWatchCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void metricsPassPromtoolAndStateFolderIsHeldOnce();
    void prometheusSeesStoppedModuleGoToZero();
    void setValueIsOneCommitOfThatModule();
    void killedWatcherKeepsInventoryAndHistory();

private:
    bool startSim(ModsimProcess &sim, const QStringList &extra);
    QStringList watchArgs(const QStringList &extra) const;
    // Starts the watcher and waits for its ready line; the metrics URL in FMetrics.
    bool startWatch(TChildProcess &watch, const QStringList &extra);

    QTemporaryDir FDir;
    // Kept as text because it is only ever an argument; simulators, watcher and the vanta-cli run
    // that sets a value must all use the same one to meet.
    QString FPort;
    quint16 FHttp = 0;
    QString FMetrics;
};

void TstWatchCli::init()
{
    // A missing tool fails the test instead of skipping it. The QFAIL leaves init early, and Qt
    // Test then does not run the test function.
    for (const char *tool : {"curl", "git", "promtool", "prometheus"})
        if (!HasProgram(tool))
            QFAIL(qPrintable(QStringLiteral("%1 is needed (scripts/deps.sh)").arg(tool)));
    QVERIFY(FDir.isValid());
    FPort = QString::number(FreeUdpPort());
    FHttp = FreeTcpPort();
    FMetrics = QStringLiteral("http://127.0.0.1:%1").arg(FHttp);
}

void TstWatchCli::cleanup()
{
    // The next test must find no inventory and no history: modules already known from an earlier
    // test would not be reported as appeared, and the commit counts would start elsewhere.
    FDir.remove();
    FDir = QTemporaryDir();
}

// Every simulator of a test answers on the same port; two of them are told apart by their loopback
// addresses, which is why a second one is given --base.
bool TstWatchCli::startSim(ModsimProcess &sim, const QStringList &extra)
{
    return sim.start(QStringList{"--port", FPort, "--db", dataDb()} + extra);
}

// The intervals are short because the tests wait for whole rounds: a module counts as gone only
// after two missed ones. The values in extra come last, behind the watch command and its own
// options.
QStringList TstWatchCli::watchArgs(const QStringList &extra) const
{
    return QStringList{"--port",
                       FPort,
                       "--bind",
                       "127.0.0.1",
                       "--wait",
                       "300",
                       "--interval",
                       "20",
                       "--resend",
                       "1",
                       "--db",
                       dataDb(),
                       "watch",
                       "--every",
                       "1s",
                       "--state",
                       FDir.filePath("state"),
                       "--listen",
                       QStringLiteral("127.0.0.1:%1").arg(FHttp)} +
           extra;
}

bool TstWatchCli::startWatch(TChildProcess &watch, const QStringList &extra)
{
    // Start gives up after 10 seconds without the ready line. The reason goes to the test log,
    // since the caller's QVERIFY shows no more than the failed expression. The ready line stays in
    // Stdout(), where the test of the killed watcher reads the number of known modules.
    QString error;
    if (watch.Start(cliProgram(), watchArgs(extra), "watching:", 10000, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

void TstWatchCli::metricsPassPromtoolAndStateFolderIsHeldOnce()
{
    ModsimProcess sim;
    QVERIFY(startSim(sim, {"--count", "3", "--module", "2:name-first"}));
    TChildProcess watch;
    QVERIFY(startWatch(watch, {}));
    // The page is fetched only after three modules have been reported; an earlier scrape could
    // list fewer of them.
    QVERIFY2(watch.WaitForOutput(" appeared ", 3, 10000), watch.Stdout().constData());

    int code = 0;
    const QByteArray page = httpGet(FMetrics + "/metrics", &code);
    QCOMPARE(code, 200);
    // The match runs from the metric name to the line break, so the value must be exactly 1 and
    // mac the only label.
    for (const char *mac : {"02A5C0000001", "02A5C0000002", "02A5C0000003"})
        QVERIFY2(page.contains(QByteArray("vanta_module_up{mac=\"") + mac + "\"} 1\n"),
                 page.constData());
    QVERIFY(page.contains("vanta_search_answers 3\n"));
    // promtool reads the page from its input. Exit code 0 is not enough here: any remark it prints
    // fails the test as well.
    QByteArray lint;
    QCOMPARE(RunCommand("promtool", {"check", "metrics"}, &lint, 10000, page), 0);
    QVERIFY2(lint.trimmed().isEmpty(), lint.constData());
    QCOMPARE(httpGet(FMetrics + "/healthz", &code), QByteArray("ok\n"));
    QCOMPARE(code, 200);

    // The same state folder: refused at once, saying who holds it.
    const CliRun second = runCli(watchArgs({"--listen", "127.0.0.1:1"}));
    // The process number in the message ties the refusal to the watcher started above, so a
    // failure for some other reason, which could also end with code 1, does not pass.
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.err.contains(QStringLiteral("another watcher (pid %1)").arg(watch.Pid())),
             qPrintable(second.err));
    QVERIFY(watch.Finish());
    // Signal 15 is SIGTERM: the watcher caught it and wrote its last line, unlike in the test that
    // kills it.
    QVERIFY(watch.Stdout().contains("stopped by signal 15"));
}

void TstWatchCli::prometheusSeesStoppedModuleGoToZero()
{
    // Two simulators, so that one module can be stopped while the others go on answering. The
    // single one gets its own MAC, as numbering from the start would give it 02A5C0000001, which
    // the pair already uses.
    ModsimProcess pair;
    ModsimProcess single;
    QVERIFY(startSim(pair, {"--count", "2"}));
    QVERIFY(startSim(single,
                     {"--count", "1", "--base", "127.0.0.9", "--module", "1:mac=02A5C0000009"}));
    TChildProcess watch;
    QVERIFY(startWatch(watch, {}));

    const quint16 promPort = FreeTcpPort();
    const QString config = FDir.filePath("prometheus.yml");
    QFile f(config);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                           "scrape_configs:\n  - job_name: vanta\n    static_configs:\n"
                           "      - targets: ['127.0.0.1:%1']\n")
                .arg(FHttp)
                .toUtf8());
    f.close();
    TChildProcess prometheus;
    // Launch is not given a ready line to wait for; the polling below bridges the time until
    // Prometheus listens and has scraped once.
    QVERIFY(prometheus.Launch(
        "prometheus", {"--config.file=" + config, "--storage.tsdb.path=" + FDir.filePath("tsdb"),
                       QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(promPort)}));
    const QString api =
        QStringLiteral("http://127.0.0.1:%1/api/v1/query?query=vanta_module_up").arg(promPort);
    // MAC -> value of vanta_module_up as Prometheus answers it now.
    const auto upByMac = [&api]() {
        // While Prometheus does not answer yet, the text is no JSON document, and each lookup in
        // the empty object yields an empty value. The map stays empty and the caller polls again.
        QMap<QString, QString> up;
        const QJsonObject doc = QJsonDocument::fromJson(httpGet(api)).object();
        // A sample is a pair of time and value, the value as a string: [1000, "1"] gives "1".
        // Hence the expected maps hold strings too.
        for (const QJsonValue &v : doc["data"]["result"].toArray())
            up.insert(v["metric"]["mac"].toString(), v["value"].toArray().at(1).toString());
        return up;
    };
    const QMap<QString, QString> allUp{
        {"02A5C0000001", "1"}, {"02A5C0000002", "1"}, {"02A5C0000009", "1"}};
    // The whole map is compared, so a module too many fails as surely as a missing one. After the
    // loop QCOMPARE asks once more, which turns a timeout into a failure showing the difference.
    QDeadlineTimer deadline(30000);
    while (upByMac() != allUp && !deadline.hasExpired())
        QThread::msleep(250);
    QCOMPARE(upByMac(), allUp);

    QVERIFY(single.stop());
    QMap<QString, QString> oneDown = allUp;
    // The series has to stay on the page with 0. If it merely vanished, the map would hold two
    // entries and not match.
    oneDown["02A5C0000009"] = "0";
    deadline = QDeadlineTimer(30000);
    while (upByMac() != oneDown && !deadline.hasExpired())
        QThread::msleep(250);
    QCOMPARE(upByMac(), oneDown);
    QVERIFY(watch.WaitForOutput("gone 02A5C0000009 last seen at 127.0.0.9", 1, 5000));
    prometheus.Stop();
}

void TstWatchCli::setValueIsOneCommitOfThatModule()
{
    ModsimProcess sim;
    QVERIFY(startSim(sim, {"--count", "3"}));
    TChildProcess watch;
    QVERIFY(startWatch(watch, {"--capture-every", "1s"}));
    QVERIFY2(watch.WaitForOutput("capture: 3 modules read, 0 failed", 1, 30000),
             watch.Stdout().constData());
    const QString repo = FDir.filePath("state/history");
    // The number of commits before the change is the base for the count at the end.
    const int before = git(repo, {"rev-list", "--count", "HEAD"}).toInt();
    QVERIFY(before >= 2);

    // The watcher holds the port on 127.0.0.1; a technician's run goes from another address.
    const CliRun set =
        runCli({"--port", FPort, "--bind", "127.0.0.100", "--wait", "300", "--interval", "20",
                "--db", dataDb(), "set", "127.0.0.3", "MID=Renamed"});
    QVERIFY2(set.exitCode == 0, qPrintable(set.out + set.err));
    QVERIFY2(watch.WaitForOutput("committed: 02A5C0000002: MID", 1, 30000),
             watch.Stdout().constData());
    // One more capture after it: nothing else changed, so no further commit.
    const int captures = int(watch.Stdout().count("capture: "));
    QVERIFY(watch.WaitForOutput("capture: ", captures + 1, 30000));
    // The watcher is ended before the repository is examined, so no commit can slip in between the
    // git calls below.
    QVERIFY(watch.Finish());

    QCOMPARE(git(repo, {"rev-list", "--count", "HEAD"}).toInt(), before + 1);
    // The empty format drops the commit header and leaves the names of the changed files; equality
    // with one name rules out a second file.
    QCOMPARE(git(repo, {"show", "--name-only", "--format=", "HEAD"}),
             QStringLiteral("02A5C0000002.txt"));
    const QString patch = git(repo, {"log", "-p", "-1"});
    QVERIFY2(patch.contains("-AT+MID=Vanta-Sim-0002") && patch.contains("+AT+MID=Renamed"),
             qPrintable(patch));
}

void TstWatchCli::killedWatcherKeepsInventoryAndHistory()
{
    ModsimProcess sim;
    QVERIFY(startSim(sim, {"--count", "3"}));
    const QString repo = FDir.filePath("state/history");
    {
        // The inner block ends the first watcher's object before the second starts on the same
        // state folder. That start must succeed although the killed process could not tidy up
        // after itself.
        TChildProcess watch;
        QVERIFY(startWatch(watch, {"--capture-every", "1s"}));
        QVERIFY(watch.WaitForOutput("capture: 3 modules", 1, 30000));
        // Killed in the middle of whatever comes next: a round, a read, a save.
        QVERIFY(watch.WaitForOutput("capture: 3 modules", 1, 30000));
        QThread::msleep(300);
        watch.Kill();
    }
    // The simulators' values stay the same throughout, so this commit must still be the newest
    // after the restart.
    const QString head = git(repo, {"rev-parse", "HEAD"});
    QVERIFY(!head.isEmpty());

    TChildProcess again;
    QVERIFY(startWatch(again, {"--capture-every", "1s"}));
    // This is part of the ready line startWatch has already waited for, so the three modules come
    // from the saved inventory.
    QVERIFY2(again.Stdout().contains("watching: 3 modules known"), again.Stdout().constData());
    QVERIFY2(again.WaitForOutput("capture: 3 modules read, 0 failed", 1, 30000),
             again.Stdout().constData());
    QVERIFY(again.Finish());
    // Known modules do not appear again, and the history only grew (here: not at all).
    QVERIFY2(!again.Stdout().contains(" appeared "), again.Stdout().constData());
    QVERIFY(again.Stdout().contains("nothing changed"));
    QCOMPARE(git(repo, {"rev-parse", "HEAD"}), head);
    QByteArray fsck;
    // Checks the objects in the repository, which a kill during a commit could have left damaged.
    QCOMPARE(RunCommand("git", {"-C", repo, "fsck", "--strict"}, &fsck), 0);

    // Opened only after the second watcher has ended, to read what is really in the file.
    TInventory inventory;
    inventory.Open(FDir.filePath("state/watch.db"));
    QCOMPARE(inventory.LoadModules().size(), size_t(3));
    // Counted over both runs: three modules appear once each. Had the restart taken one of them
    // for new, the sum would be 4.
    int appeared = 0;
    for (const TWatchEvent &e : inventory.Events(1000))
        appeared += e.Kind == TWatchEventKind::Appeared ? 1 : 0;
    QCOMPARE(appeared, 3);
}

// No window is involved, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TstWatchCli)
#include "tst_watch_cli.moc"
