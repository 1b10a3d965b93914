// The watcher's rules on their own: which events a round makes, what the metrics page shows and
// how it escapes, that the inventory file keeps what was saved, and what the history accepts.

#include "jobs/uSettingsFile.h"
#include "watch/uCaptureFiles.h"
#include "watch/uDrift.h"
#include "watch/uFleetState.h"
#include "watch/uGitHistory.h"
#include "watch/uInventory.h"
#include "watch/uWatchMetrics.h"
#include "watch/uWatchOptions.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kA = QStringLiteral("02A5C0000001");
const QString kB = QStringLiteral("02A5C0000002");

// The name is the same in every sighting; only address, version and conflicts vary, so each event
// in the tables can be traced to one of these.
TSighting seen(const QString &mac, const QString &ip, const QString &version = "V1",
               const QStringList &conflicts = {})
{
    return TSighting{mac, ip, QStringLiteral("n"), version, conflicts};
}

// Comparing the events as text checks their kind, wording and order in one go, and a failure shows
// readable lines.
QStringList words(const std::vector<TWatchEvent> &events)
{
    QStringList out;
    for (const TWatchEvent &e : events)
        out << WatchEventText(e);
    return out;
}

using Rounds = QList<std::vector<TSighting>>;

} // namespace

// Allows a list of rounds as a column of the test data. The macro has to stand at global scope,
// hence after the unnamed namespace.
Q_DECLARE_METATYPE(Rounds)

class TstWatchUnits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundEvents_data();
    void roundEvents();
    void metricsDropGoneModulesAfterForgetTime();
    void labelValuesEscaped_data();
    void labelValuesEscaped();
    void inventoryKeepsModulesAndEvents();
    void captureNamesChangedCommandsOnly();
    void driftComparesAsJobsDo();
    void historyRefusesForeignRepository();
    void durations_data();
    void durations();
};

// Each row: rounds of sightings; the events of the last round.
void TstWatchUnits::roundEvents_data()
{
    QTest::addColumn<Rounds>("rounds");
    QTest::addColumn<QStringList>("events");
    // The module as it answers normally; an empty {} among the rounds is a round nobody answered.
    const auto a1 = seen(kA, "10.0.0.1");
    QTest::newRow("appears") << Rounds{{a1}}
                             << QStringList{"appeared 02A5C0000001 at 10.0.0.1 (n, V1)"};
    QTest::newRow("one missed round is no outage") << Rounds{{a1}, {}} << QStringList{};
    QTest::newRow("gone after two missed rounds")
        << Rounds{{a1}, {}, {}} << QStringList{"gone 02A5C0000001 last seen at 10.0.0.1"};
    // The event belongs to the third round. The fourth is the one compared, and it must stay
    // silent although the module is still missing.
    QTest::newRow("gone only once") << Rounds{{a1}, {}, {}, {}} << QStringList{};
    QTest::newRow("back") << Rounds{{a1}, {}, {}, {a1}}
                          << QStringList{"back 02A5C0000001 at 10.0.0.1"};
    // Both changes are reported, the return first. The old address is remembered while the module
    // is gone.
    QTest::newRow("back at another address")
        << Rounds{{a1}, {}, {}, {seen(kA, "10.0.0.7")}}
        << QStringList{"back 02A5C0000001 at 10.0.0.7",
                       "address-changed 02A5C0000001 10.0.0.1 -> 10.0.0.7"};
    // Two rounds are missed here as well, the second and the fourth, but not in a row: the answer
    // in the third sets the count back to zero.
    QTest::newRow("a miss between answers resets") << Rounds{{a1}, {}, {a1}, {}} << QStringList{};
    QTest::newRow("version changed") << Rounds{{a1}, {seen(kA, "10.0.0.1", "V2")}}
                                     << QStringList{"version-changed 02A5C0000001 V1 -> V2"};
    // The module answers both times and only the kind of conflict changes. What ended comes before
    // what began.
    QTest::newRow("conflict began and ended")
        << Rounds{{seen(kA, "10.0.0.1", "V1", {"ip"})}, {seen(kA, "10.0.0.1", "V1", {"mac"})}}
        << QStringList{"conflict-ended 02A5C0000001 ip", "conflict-began 02A5C0000001 mac"};
    // A module that no longer answers cannot be in conflict, so going away closes its conflict
    // too. The events are grouped by module: both lines of the first stand before the line of the
    // second.
    QTest::newRow("a gone module's conflict ends")
        << Rounds{{seen(kA, "10.0.0.1", "V1", {"ip"}), seen(kB, "10.0.0.2")}, {}, {}}
        << QStringList{"gone 02A5C0000001 last seen at 10.0.0.1", "conflict-ended 02A5C0000001 ip",
                       "gone 02A5C0000002 last seen at 10.0.0.2"};
    // The second answer carries another address and version. Were it used, an address-changed and
    // a version-changed event would follow.
    QTest::newRow("a repeated MAC counts once, the first answer")
        << Rounds{{a1}, {seen(kA, "10.0.0.1", "V1", {"mac"}), seen(kA, "10.0.0.9", "V9")}}
        << QStringList{"conflict-began 02A5C0000001 mac"};
    // If case mattered, the lower-case MAC would count as a new module and be reported as
    // appeared.
    QTest::newRow("MACs compare without letter case")
        << Rounds{{a1}, {seen(kA.toLower(), "10.0.0.1")}} << QStringList{};
}

void TstWatchUnits::roundEvents()
{
    QFETCH(Rounds, rounds);
    QFETCH(QStringList, events);
    TFleetState fleet;
    std::vector<TWatchEvent> last;
    // Rounds lie 30 seconds apart, the first at 1030. Each one replaces the events of the round
    // before, so only the last is compared, while the fleet carries its state through all of them.
    qint64 now = 1000;
    for (const auto &round : rounds)
        last = fleet.ApplyRound(round, now += 30);
    QCOMPARE(words(last), events);
}

// The first module answers at 1000 and misses the rounds at 1030 and 1060, which makes it gone. It
// is still shown, with 0 and the time of its last answer.
void TstWatchUnits::metricsDropGoneModulesAfterForgetTime()
{
    TFleetState fleet;
    fleet.ApplyRound({seen(kA, "10.0.0.1"), seen(kB, "10.0.0.2")}, 1000);
    fleet.ApplyRound({seen(kB, "10.0.0.2")}, 1030);
    fleet.ApplyRound({seen(kB, "10.0.0.2")}, 1060);
    TSearchFigures search{true, 0.5, 1};
    const QByteArray page = RenderMetrics(fleet, search, 1060, 3600);
    QVERIFY2(page.contains("vanta_module_up{mac=\"02A5C0000001\"} 0\n"), page.constData());
    QVERIFY(page.contains("vanta_module_up{mac=\"02A5C0000002\"} 1\n"));
    QVERIFY(page.contains("vanta_module_last_seen_timestamp_seconds{mac=\"02A5C0000001\"} 1000\n"));
    QVERIFY(page.contains("vanta_search_answers 1\n"));
    // At 4601 the gone module's last answer is 3601 seconds old, one more than the forget time of
    // 3600, and its lines disappear. The other one was last seen at 1060 and stays with 1.
    const QByteArray later = RenderMetrics(fleet, search, 1000 + 3601, 3600);
    QVERIFY(!later.contains("02A5C0000001"));
    QVERIFY(later.contains("vanta_module_up{mac=\"02A5C0000002\"} 1\n"));
}

// Inside the quotes of a label value, the Prometheus text format needs a backslash before a quote
// or a backslash, and a line feed written as \n. Other characters pass unchanged, including UTF-8
// bytes.
void TstWatchUnits::labelValuesEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("plain") << "Pump 3" << QByteArray("name=\"Pump 3\"");
    QTest::newRow("quote") << "a\"b" << QByteArray("name=\"a\\\"b\"");
    QTest::newRow("backslash") << "a\\b" << QByteArray("name=\"a\\\\b\"");
    // A raw line feed would end the sample in the middle of its label.
    QTest::newRow("line feed") << "a\nb" << QByteArray("name=\"a\\nb\"");
    // Unescaped, this name would close the label set and smuggle in a label of its own. Escaping
    // the quotes is enough; brace and comma have no meaning inside them.
    QTest::newRow("closing brace and comma")
        << "x\"},y=\"1" << QByteArray("name=\"x\\\"},y=\\\"1\"");
    QTest::newRow("utf-8") << QString::fromUtf8("Caf\xc3\xa9")
                           << QByteArray("name=\"Caf\xc3\xa9\"");
}

void TstWatchUnits::labelValuesEscaped()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, label);
    TFleetState fleet;
    fleet.ApplyRound({TSighting{kA, "10.0.0.1", name, "V1", {}}}, 1000);
    const QByteArray page = RenderMetrics(fleet, {}, 1000, 60);
    // The commas on both sides make sure that the whole label is matched, with nothing added
    // before or after the value. They also expect the name to stand between two other labels.
    QVERIFY2(page.contains("," + label + ","), page.constData());
}

void TstWatchUnits::inventoryKeepsModulesAndEvents()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("watch.db");
    TFleetState fleet;
    // Events of a round and of a capture are joined in the order they arose, because the file must
    // give them back in that same order.
    std::vector<TWatchEvent> events =
        fleet.ApplyRound({seen(kA, "10.0.0.1", "V1", {"ip", "nat"})}, 1000);
    const auto drift = fleet.ApplyCapture(kA, {"UART", "NETP"}, 1010);
    events.insert(events.end(), drift.begin(), drift.end());
    {
        TInventory inventory;
        inventory.Open(file);
        inventory.Save({*fleet.Find(kA)}, events);
    }
    TInventory again;
    again.Open(file);
    const std::vector<TWatchedModule> modules = again.LoadModules();
    QCOMPARE(modules.size(), size_t(1));
    const TWatchedModule &m = modules.front();
    QCOMPARE(m.sMac, kA);
    QCOMPARE(m.iFirstSeen, qint64(1000));
    QCOMPARE(m.Conflicts, QStringList({"ip", "nat"}));
    QCOMPARE(m.Drift, QStringList({"UART", "NETP"}));
    QCOMPARE(m.iLastCapture, qint64(1010));
    QCOMPARE(words(again.Events(100)), words(events));
    // A later start picks up where the saved fleet left off: no second "appeared".
    TFleetState restarted;
    restarted.Load(modules);
    QCOMPARE(words(restarted.ApplyRound({seen(kA, "10.0.0.1", "V1", {"ip", "nat"})}, 1100)),
             QStringList{});
}

void TstWatchUnits::captureNamesChangedCommandsOnly()
{
    QTemporaryDir dir;
    const TJobModule module{"10.0.0.1", kA, "n", "V1", false};
    TCaptureChange change;
    QString error;
    // Three captures go into the same folder, each compared with the one before: the first is new,
    // the second is equal and names nothing, the third differs in MID alone. The same change
    // object is used throughout, so every call must set it afresh.
    QVERIFY(
        KeepCapture(dir.path(), module, {{"UART", "9600,8,1", 0}, {"MID", "a", 0}}, change, error));
    QVERIFY(change.bNew);
    QVERIFY(
        KeepCapture(dir.path(), module, {{"UART", "9600,8,1", 0}, {"MID", "a", 0}}, change, error));
    QCOMPARE(change.Commands, QStringList{});
    QVERIFY(
        KeepCapture(dir.path(), module, {{"UART", "9600,8,1", 0}, {"MID", "b", 0}}, change, error));
    QVERIFY(!change.bNew);
    QCOMPARE(change.Commands, QStringList{"MID"});
    QCOMPARE(CaptureCommitMessage({change}), QStringLiteral("02A5C0000001: MID"));
    // With several modules the first line lists their MACs and each module gets a line further
    // down. A single module's change fits in the first line alone.
    TCaptureChange other{kB, true, {"UART", "MID"}};
    const QString message = CaptureCommitMessage({change, other});
    // Only the first line is compared here, the one git shows as the subject of a commit.
    QCOMPARE(message.section('\n', 0, 0), QStringLiteral("2 modules: 02A5C0000001, 02A5C0000002"));
    QVERIFY(message.contains("\n02A5C0000002: first capture (2 commands)"));
}

void TstWatchUnits::driftComparesAsJobsDo()
{
    // UART differs from the held value in letter case only, MID likewise, and NETP is not among
    // the held values at all.
    const std::vector<TJobSetting> desired{
        {"UART", "9600,8,1,none,NFC", 1}, {"MID", "Pump", 2}, {"NETP", "TCP,Server,8899", 3}};
    const std::vector<TJobSetting> held{{"UART", "9600,8,1,NONE,NFC", 0}, {"MID", "pump", 0}};
    // One flag for each part of a value split at its commas; true marks a part chosen from fixed
    // words, compared without case. "none" therefore equals "NONE" in the fourth part. MID has no
    // entry, so "Pump" and "pump" differ.
    QHash<QString, QList<bool>> choice{{"UART", {false, false, false, true, true}}};
    QCOMPARE(DriftedCommands(desired, held, choice), QStringList({"MID", "NETP"}));

    // A sheet: each module against its own row; a module without a row has no drift.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheet = dir.filePath("desired.csv");
    QFile f(sheet);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first row leaves UART empty, which means no wish and so no drift. The second quotes its
    // UART value, because its commas would otherwise split it into five cells.
    f.write("mac,MID,UART\r\n" + kA.toLatin1() + ",Pump,\r\n" + kB.toLatin1() +
            ",Fan,\"9600,8,1,NONE,NFC\"\r\n");
    f.close();
    const std::vector<TJobSetting> settable{{"MID", "", 0}, {"UART", "", 0}};
    TDesiredSettings want;
    QString error;
    QVERIFY2(ReadDesiredSettings(sheet, settable, want, error), qPrintable(error));
    QVERIFY(want.For(kA) != nullptr && want.For(kB) != nullptr);
    QCOMPARE(DriftedCommands(*want.For(kA), held, choice), QStringList({"MID"}));
    // The quoted UART value equals the held one; only "Fan" against "pump" remains.
    QCOMPARE(DriftedCommands(*want.For(kB), held, choice), QStringList({"MID"}));
    QVERIFY(want.For(QStringLiteral("02A5C0000099")) == nullptr);
    // An action among the columns is refused before any module is read.
    f.setFileName(dir.filePath("reset.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // RELD is not in the list of settable commands, and the message has to name the column.
    f.write("mac,RELD\r\n" + kA.toLatin1() + ",1\r\n");
    f.close();
    QVERIFY(!ReadDesiredSettings(dir.filePath("reset.csv"), settable, want, error));
    QVERIFY2(error.contains("RELD"), qPrintable(error));
}

void TstWatchUnits::historyRefusesForeignRepository()
{
    if (QStandardPaths::findExecutable("git").isEmpty())
        QFAIL("git is needed");
    QTemporaryDir dir;
    const QString foreign = dir.filePath("foreign");
    QDir().mkpath(foreign);
    // A repository made by plain git, without whatever the history leaves in its own.
    QCOMPARE(QProcess::execute("git", {"init", "-q", foreign}), 0);
    TGitHistory history;
    QString error;
    // The second argument is the consent to take over a repository. Without it the refusal must
    // name the option that gives it.
    QVERIFY(!history.Open(foreign, false, error));
    QVERIFY2(error.contains("did not create") && error.contains("--adopt-history"),
             qPrintable(error));
    QVERIFY2(history.Open(foreign, true, error), qPrintable(error));
    // Adopted once, it is ours from then on.
    TGitHistory again;
    // A new object is used, so the adoption must have been recorded on disk and not just in the
    // first one.
    QVERIFY2(again.Open(foreign, false, error), qPrintable(error));

    const QString files = dir.filePath("files");
    QDir().mkpath(files);
    // No repository this time, just a folder with one file. The file is empty, but its presence
    // alone is enough for the refusal.
    QFile note(files + "/note.txt");
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    QVERIFY(!TGitHistory().Open(files, false, error));
    QVERIFY2(error.contains("holds files"), qPrintable(error));

    // A lock of another git: the commit waits, the message says why.
    TGitHistory ours;
    QVERIFY(ours.Open(dir.filePath("ours"), false, error));
    // git holds this file while it changes the index and refuses to start when it exists; creating
    // it by hand imitates another git at work.
    QFile lock(dir.filePath("ours/.git/index.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    // Starts as true so that the check below proves that the failed call has set it to false.
    bool committed = true;
    QVERIFY(!ours.CommitAll("x", committed, error));
    QVERIFY(!committed);
    QVERIFY2(error.contains("locked"), qPrintable(error));
}

void TstWatchUnits::durations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: refused
    QTest::newRow("seconds") << "30s" << qint64(30000);
    QTest::newRow("bare seconds") << "45" << qint64(45000);
    QTest::newRow("milliseconds") << "1500ms" << qint64(1500);
    QTest::newRow("minutes") << "5m" << qint64(300000);
    QTest::newRow("hours") << "1h" << qint64(3600000);
    QTest::newRow("days") << "2d" << qint64(172800000);
    // Well formed, but a watcher cannot repeat something every zero seconds, so zero is refused
    // like a negative value.
    QTest::newRow("zero") << "0s" << qint64(-1);
    QTest::newRow("negative") << "-5s" << qint64(-1);
    QTest::newRow("unknown unit") << "5w" << qint64(-1);
    QTest::newRow("fraction") << "1.5s" << qint64(-1);
}

void TstWatchUnits::durations()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    qint64 got = -1;
    const bool ok = ParseWatchDuration(text, got);
    // For a refused text only the refusal is checked, not what the call left in got.
    QCOMPARE(ok, ms >= 0);
    if (ok)
        QCOMPARE(got, ms);
}

QTEST_GUILESS_MAIN(TstWatchUnits)
#include "tst_watch_units.moc"
