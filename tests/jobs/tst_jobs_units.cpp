// The job engine's rules that need no module: how a module's state may move, how values are
// compared, the one-line summary, what a report keeps of a job without a settings file, and
// how an upgrade is proved by the version the module reports afterwards (and a re-flash of the
// same version by the module's restart), and which backup a restore takes from a folder.

#include "jobs/uBackupFolder.h"
#include "jobs/uFleetJob.h"
#include "jobs/uJobReport.h"
#include "jobs/uJobState.h"
#include "jobs/uJobValues.h"
#include "jobs/uSameValueGuard.h"
#include "jobs/uUpgradeJob.h"
#include "jobs/uUpgradeProof.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/time.h>

// The test tables keep these types in a QVariant, which addColumn() and QFETCH need declared as
// metatypes before their first use.
Q_DECLARE_METATYPE(TJobState)
Q_DECLARE_METATYPE(TJobEvent)

class TstJobsUnits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs a test once for each row of the function of the same name ending in _data.
    // summary(), csvCellsAreText() and backupChosenByTime() have no such function and run once.
    void stateMoves_data();
    void stateMoves();
    void values_data();
    void values();
    void summary();
    void csvCellsAreText();
    void sameForSeveral_data();
    void sameForSeveral();
    void reportKeepsWhatWasSent_data();
    void reportKeepsWhatWasSent();
    void upgradeProof_data();
    void upgradeProof();
    void expectedVersion_data();
    void expectedVersion();
    void backupChosenByTime();
};

// Where moves is false, the last column has to repeat the first, as a refused event must leave the
// state alone.
void TstJobsUnits::stateMoves_data()
{
    QTest::addColumn<TJobState>("from");
    QTest::addColumn<TJobEvent>("event");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<TJobState>("to");
    using S = TJobState;
    using E = TJobEvent;
    // The typed parameters catch a state and an event put in the wrong order, which the stream
    // operators of a test row would not report until the test runs. The two states can still be
    // swapped unnoticed.
    const auto row = [](const char *name, S from, E event, bool moves, S to) {
        QTest::newRow(name) << from << event << moves << to;
    };
    // The way through a job.
    row("queued starts", S::Queued, E::Start, true, S::Running);
    row("queued skipped", S::Queued, E::Skip, true, S::Skipped);
    row("queued cancelled", S::Queued, E::Cancel, true, S::Cancelled);
    // A failure is accepted without a start, so a module that cannot even be begun still ends with
    // a result; the successful results below need Running first.
    row("queued fails before start", S::Queued, E::Failed, true, S::Failed);
    row("running done", S::Running, E::Done, true, S::Ok);
    row("running verified", S::Running, E::Verified, true, S::Verified);
    row("running unchanged", S::Running, E::Unchanged, true, S::Unchanged);
    row("running differs", S::Running, E::Differs, true, S::Differs);
    row("running failed", S::Running, E::Failed, true, S::Failed);
    row("running timed out", S::Running, E::TimedOut, true, S::TimedOut);
    row("running cancelled", S::Running, E::Cancel, true, S::Cancelled);
    // No result without running, and nothing leaves a final state: a late answer cannot turn a
    // time-out or a cancel into success.
    row("queued cannot be verified", S::Queued, E::Verified, false, S::Queued);
    row("queued cannot be done", S::Queued, E::Done, false, S::Queued);
    row("running does not start again", S::Running, E::Start, false, S::Running);
    // From here each of the eight final states meets one event that would otherwise lead on. A new
    // final state needs a row here as well as one that reaches it.
    row("timed out stays", S::TimedOut, E::Verified, false, S::TimedOut);
    row("failed stays", S::Failed, E::Done, false, S::Failed);
    row("cancelled stays", S::Cancelled, E::Verified, false, S::Cancelled);
    row("verified stays", S::Verified, E::Failed, false, S::Verified);
    row("differs stays", S::Differs, E::Start, false, S::Differs);
    row("ok stays", S::Ok, E::Cancel, false, S::Ok);
    row("unchanged stays", S::Unchanged, E::Differs, false, S::Unchanged);
    row("skipped stays", S::Skipped, E::Start, false, S::Skipped);
}

void TstJobsUnits::stateMoves()
{
    QFETCH(TJobState, from);
    QFETCH(TJobEvent, event);
    QFETCH(bool, moves);
    QFETCH(TJobState, to);
    TJobState state = from;
    // The function changes the state in place and returns whether it moved. Both are checked,
    // since a refused event that still wrote the state would pass on the return value alone.
    QCOMPARE(AdvanceJobState(state, event), moves);
    QCOMPARE(state, to);
    // Every state's report word reads back as that state.
    TJobState back = TJobState::Queued;
    // The target states of the table cover the words in both directions. For a row that ends in
    // Queued the return value is what shows that the word was known, because back starts out as
    // Queued.
    QVERIFY(JobStateFromWord(JobStateWord(to), back));
    QCOMPARE(back, to);
}

void TstJobsUnits::values_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // One flag for each field: true compares that field without regard to case. With an empty
    // list, letters must match exactly.
    QTest::addColumn<QList<bool>>("choices");
    QTest::addColumn<bool>("same");
    const QList<bool> none;
    const QList<bool> uart{true, true, true, true, true};
    QTest::newRow("equal") << "9600,8,1,NONE,NFC"
                           << "9600,8,1,NONE,NFC" << none << true;
    // A blank is part of what the module holds; only the quotes it adds are its way of writing.
    QTest::newRow("blanks around fields") << "9600, 8 ,1"
                                          << "9600,8,1" << none << false;
    // The quotes come off but the blank inside them stays, so the value is " plc.local" and
    // differs from the bare name.
    QTest::newRow("a quoted leading blank") << "\" plc.local\""
                                            << "plc.local" << none << false;
    QTest::newRow("a bare leading blank") << " plc.local"
                                          << "plc.local" << none << false;
    QTest::newRow("a trailing blank") << "plc.local "
                                      << "plc.local" << none << false;
    // A field counts as quoted only if the closing quote ends it. Dropping the rest would make
    // this equal to plc and hide a real difference.
    QTest::newRow("text after the closing quote") << "\"plc\".local"
                                                  << "plc" << none << false;
    QTest::newRow("quoted name") << "\"plc.local\""
                                 << "plc.local" << none << true;
    // Fields are unquoted one by one, so a quoted name followed by a bare field still matches.
    QTest::newRow("quoted as the module writes it") << "\"My Lab\",key"
                                                    << "My Lab,key" << none << true;
    // Two fields against three: the comma inside quotes does not separate. Removing the quotes
    // before splitting would wrongly make the two equal.
    QTest::newRow("quoted comma") << "\"a,b\",c"
                                  << "a,b,c" << none << false;
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\""
                                   << "say \"hi\"" << none << true;
    // This is the counterpart of the UART rows: names and keys are free text, so a change of case
    // is a change of value.
    QTest::newRow("free text keeps its case") << "Lab,key"
                                              << "lab,key" << QList<bool>{false, false} << false;
    QTest::newRow("a choice ignores case") << "9600,8,1,none,nfc"
                                           << "9600,8,1,NONE,NFC" << uart << true;
    QTest::newRow("a choice still differs") << "9600,8,1,EVEN,NFC"
                                            << "9600,8,1,NONE,NFC" << uart << false;
    QTest::newRow("another value") << "9600,8,1"
                                   << "115200,8,1" << none << false;
    // The comma opens a second field, and an empty field is not the same as no field.
    QTest::newRow("empty last field") << "a,"
                                      << "a" << none << false;
    // A file may write a byte's digits in either case, or a backslash that is no escape alone.
    QTest::newRow("escaped byte in either case") << "Caf\\xe9,x"
                                                 << "Caf\\xE9,x" << none << true;
    // After C++ escaping the texts are C:\dir and C:\\dir. A backslash that starts no escape
    // stands for itself, and a doubled one is one backslash, so both name the same value.
    QTest::newRow("stray backslash and escaped one") << "C:\\dir"
                                                     << "C:\\\\dir" << none << true;
    // The first is a single byte written as an escape; the second is a backslash followed by the
    // letters xE9. Undoing escapes twice would make them equal.
    QTest::newRow("escaped byte and its text differ") << "\\xE9"
                                                      << "\\\\xE9" << none << false;
}

void TstJobsUnits::values()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QList<bool>, choices);
    QFETCH(bool, same);
    // Asked both ways round, because either side may be the one with quotes or escapes and the
    // answer must not depend on which comes first.
    QCOMPARE(SameModuleValues(a, b, choices), same);
    QCOMPARE(SameModuleValues(b, a, choices), same);
}

void TstJobsUnits::summary()
{
    std::vector<TJobRecord> records(4);
    records[0].State = TJobState::Verified;
    records[1].State = TJobState::TimedOut;
    records[2].State = TJobState::Verified;
    records[3].State = TJobState::Differs;
    // The parts follow a fixed order of states, not the records: differs comes before timed out
    // although its record is the last. States that no module has are left out.
    QCOMPARE(JobSummary(records), QStringLiteral("4 modules: 2 verified, 1 differs, 1 timed out"));
    // One module takes the singular.
    QCOMPARE(JobSummary({records[0]}), QStringLiteral("1 module: 1 verified"));
}

// Module names come from the network: a cell a spreadsheet would run is written as text.
void TstJobsUnits::csvCellsAreText()
{
    std::vector<TJobRecord> records(1);
    records[0].Module =
        TJobModule{"127.0.0.2", "02A5C0000001", "=HYPERLINK(\"http://x\",\"y\")", "V1.0.0", false};
    records[0].State = TJobState::Failed;
    records[0].sReason = "@SUM(A1)";
    // The old value starts with a plus and the wanted one with a minus, two more of the characters
    // that start a formula.
    records[0].Changes.push_back(TJobChange{"MID", "+cmd|' /C calc'!A0", "-1", QString()});
    records[0].Changes[0].bRead = true;
    // An empty piece after a closing line end is dropped, so the two rows counted are the header
    // and the one record.
    const QStringList rows = JobReportCsv(records).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    // The name and the reason each get an apostrophe, and only the name needs CSV quotes, for its
    // comma and quotes. The change gets none: its cell starts with MID=, so the plus is not the
    // first character the spreadsheet sees.
    QVERIFY2(
        rows[1].startsWith("127.0.0.2,02A5C0000001,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","
                           "failed,'@SUM(A1),MID=+cmd|' /C calc'!A0,"),
        qPrintable(rows[1]));
}

void TstJobsUnits::sameForSeveral_data()
{
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("modules");
    QTest::addColumn<QString>("refused"); // the start of the reason; empty: allowed
    QTest::newRow("a name to two") << "MID"
                                   << "plc" << 2 << "AT+MID=plc would give 2 modules";
    // Sharing needs at least two modules, so one module may be given any name.
    QTest::newRow("a name to one") << "mid"
                                   << "plc" << 1 << QString();
    // The command and the mode are recognised in small letters, yet the message repeats them as
    // they were given, so users find their own text in it.
    QTest::newRow("a static address in small letters")
        << "wann"
        << "static,10.0.0.5,255.0.0.0,10.0.0.1" << 3
        << "AT+wann=static,10.0.0.5,255.0.0.0,10.0.0.1 would give 3 modules the same static";
    // The zeros are the same for all three, but in this mode the module gets its address from the
    // network, so nothing is shared.
    QTest::newRow("addresses from DHCP") << "WANN"
                                         << "DHCP,0.0.0.0,0.0.0.0,0.0.0.0" << 3 << QString();
    QTest::newRow("the access point's own address")
        << "LANN"
        << "10.10.100.254,255.255.255.0" << 3 << QString();
    QTest::newRow("a port") << "LPORT"
                            << "8899" << 3 << QString();
}

void TstJobsUnits::sameForSeveral()
{
    QFETCH(QString, cmd);
    QFETCH(QString, values);
    QFETCH(int, modules);
    QFETCH(QString, refused);
    // The UART setting goes first and is the same for every module by intent. It must neither be
    // refused nor end the search before the setting under test.
    const QString why = SameForSeveral({{"UART", "9600,8,1,NONE,NFC"}, {cmd, values}}, modules);
    // Every text starts with an empty one, so this line alone would pass a wrong refusal in the
    // allowed rows. The comparison after it closes that gap.
    QVERIFY2(why.startsWith(refused), qPrintable(why));
    QCOMPARE(why.isEmpty(), refused.isEmpty());
}

// Needed for the action column below, and placed before its first use for the same reason as the
// two at the top.
Q_DECLARE_METATYPE(TJobAction)

void TstJobsUnits::reportKeepsWhatWasSent_data()
{
    QTest::addColumn<TJobAction>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("cannotResend"); // read back; empty: the text comes back exactly
    using A = TJobAction;
    // The comma and the quotes must survive the report unchanged, since a retry sends this text
    // again.
    QTest::newRow("grid save, a value with a comma") << A::Apply << QString() << "MID"
                                                     << "\"Hall, A\",x" << QString();
    // A quick action holds the whole line as its wanted text. Its line end is part of what was
    // sent and has to come back too.
    QTest::newRow("quick action with its line end") << A::Command << QString() << "AT+MID=a"
                                                    << "AT+MID=a\r\n"
                                                    << QString();
    // The command decides here: WSTA is known to carry a key, so the text is withheld whatever its
    // fields look like.
    QTest::newRow("grid save of a key") << A::Apply << QString() << "WSTA"
                                        << "Home,k3y-s3cret"
                                        << "a report never keeps a key, and WSTA carries one";
    // The key sits in a full line instead of a value, so the command has to be found inside that
    // line for the text to be withheld.
    QTest::newRow("quick action carrying a key")
        << A::Command << QString() << "AT+WAKEY=WPA2PSK,AES,k3y-s3cret"
        << "AT+WAKEY=WPA2PSK,AES,k3y-s3cret\r\n"
        << "a report never keeps a key";
    // A job with a file is retried from the file: its report stays as it was.
    QTest::newRow("apply of a file") << A::Apply << "/tmp/site.txt"
                                     << "MID"
                                     << "a"
                                     << "the report keeps no text as it was sent";
}

void TstJobsUnits::reportKeepsWhatWasSent()
{
    QFETCH(TJobAction, action);
    QFETCH(QString, file);
    QFETCH(QString, cmd);
    QFETCH(QString, wanted);
    QFETCH(QString, cannotResend);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TJobReportHead head;
    head.sCommand = action == TJobAction::Command ? "quick" : "save";
    head.sAction = JobActionWord(action);
    head.sTarget = "window";
    head.sFile = file;
    std::vector<TJobRecord> records(1);
    records[0].Module = TJobModule{"127.0.0.2", "02A5C0000001", "Lab", "V1.0.0", false};
    records[0].State = TJobState::TimedOut;
    records[0].Changes.push_back(TJobChange{cmd, QString(), wanted, QString()});
    // What the engine noted of the exchange carries the line as it went out.
    const QString line =
        action == TJobAction::Command ? wanted.trimmed() : "AT+" + cmd + "=" + wanted;
    // The sent line now stands in the replies, and in the reason below, besides the change itself.
    // Withholding only the wanted text would still leave the key in the report.
    records[0].Replies << line + " -> +ERR=-1";
    records[0].sReason = line + " refused: +ERR=-1";
    records[0].sReply = "+ERR=-1";
    const QString path = dir.filePath("report.json");
    QString error;
    QVERIFY2(WriteJobReport(path, head, records, error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The raw bytes are searched instead of chosen fields, so a key left anywhere in the report is
    // found, in a field added later as well.
    QVERIFY2(!bytes.contains("k3y-s3cret"), bytes.constData());
    // What older readers know stays where it was.
    const QJsonObject change =
        QJsonDocument::fromJson(bytes)["results"][0]["changes"][0].toObject();
    // Both fields stay strings even where the text was withheld, so a reader that expects them
    // does not trip over a missing one.
    QVERIFY(change["command"].isString() && change["wanted"].isString());

    TJobReportHead back;
    std::vector<TJobRecord> read;
    QVERIFY2(ReadJobReport(path, back, read, error), qPrintable(error));
    QCOMPARE(read.size(), size_t(1));
    // The reason is not stored by this test; it comes from reading the report. An empty
    // expectation matches any start, so the next line also compares emptiness.
    QVERIFY2(read[0].sCannotResend.startsWith(cannotResend), qPrintable(read[0].sCannotResend));
    QCOMPARE(read[0].sCannotResend.isEmpty(), cannotResend.isEmpty());
    // The text is compared only where it may be sent again. In the other rows the report is not
    // expected to return it.
    if (cannotResend.isEmpty()) {
        QCOMPARE(read[0].Changes.size(), size_t(1));
        QCOMPARE(read[0].Changes[0].sCmd, cmd);
        QCOMPARE(read[0].Changes[0].sWanted, wanted);
    }
}

// Events in order: begin, skip, fail, accept, accept-unproved, seen=MAC/VERSION, end (the wait
// is over after 5 s), cancel. Only another version from the module's own MAC proves it.
void TstJobsUnits::upgradeProof_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("reason");
    const QString upgraded = QStringLiteral("upgraded V1.0.0 \u2192 V2.0.0");
    // The first sighting still shows V1.0.0 and must only keep the wait going, as a module may
    // answer once more before it restarts. The end comes after the proof and changes nothing.
    QTest::newRow("found with a new version")
        << "begin accept seen=ACCF23000001/V1.0.0 seen=ACCF23000001/V2.0.0 end"
        << "verified" << upgraded;
    // There is no end event here: the sighting itself has to finish the job.
    QTest::newRow("MAC written another way") << "begin accept seen=ac:cf:23:00:00:01/V2.0.0"
                                             << "verified" << upgraded;
    // A module that answers with its old version has failed, while one that never answers has
    // timed out; the next row shows the second case.
    QTest::newRow("still the old version") << "begin accept seen=ACCF23000001/V1.0.0 end"
                                           << "failed"
                                           << "not confirmed: still reports V1.0.0";
    QTest::newRow("another module's new version") << "begin accept seen=ACCF23000002/V2.0.0 end"
                                                  << "timed-out"
                                                  << "not confirmed: not found again within 5 s";
    // A new version seen before the image was accepted cannot come from this upgrade, so it is
    // ignored and the refusal that follows still counts.
    QTest::newRow("seen before it took the image") << "begin seen=ACCF23000001/V2.0.0 fail"
                                                   << "failed"
                                                   << "refused";
    QTest::newRow("refused, later seen") << "begin fail seen=ACCF23000001/V2.0.0 end"
                                         << "failed"
                                         << "refused";
    QTest::newRow("refused before anything was sent") << "skip"
                                                      << "skipped"
                                                      << "refused";
    // Without proof the job ends at once as ok, not verified, and the empty reason makes no claim
    // about a version.
    QTest::newRow("no proof asked") << "begin accept-unproved"
                                    << "ok"
                                    << "";
    QTest::newRow("stopped during the wait") << "begin accept cancel seen=ACCF23000001/V2.0.0"
                                             << "cancelled"
                                             << "stopped";
}

void TstJobsUnits::upgradeProof()
{
    QFETCH(QString, events);
    QFETCH(QString, state);
    QFETCH(QString, reason);
    TJobModule module;
    module.sIp = QStringLiteral("10.0.1.5");
    module.sMac = QStringLiteral("ACCF23000001");
    module.sVersion = QStringLiteral("V1.0.0");
    TUpgradeJob job({module});
    for (const QString &e : events.split(QLatin1Char(' '))) {
        // A sighting is split at its slash: seen=ACCF23000001/V2.0.0 gives the MAC after the first
        // five characters and the version after the slash. A word that is not in this list does
        // nothing, so a typing error in a row passes silently here.
        if (e == QLatin1String("begin"))
            job.Begin(0);
        else if (e == QLatin1String("skip"))
            job.Skip(0, QStringLiteral("refused"));
        else if (e == QLatin1String("fail"))
            job.Fail(0, QStringLiteral("refused"));
        else if (e == QLatin1String("accept"))
            job.Accepted(0, true);
        else if (e == QLatin1String("accept-unproved"))
            job.Accepted(0, false);
        else if (e == QLatin1String("end"))
            job.EndProof(5);
        else if (e == QLatin1String("cancel"))
            job.Cancel(QStringLiteral("stopped"));
        else if (e.startsWith(QLatin1String("seen=")))
            job.Seen(e.mid(5).section(QLatin1Char('/'), 0, 0), e.section(QLatin1Char('/'), 1));
    }
    // Every row has to end in a final state with no wait left open, the rows without an end event
    // included.
    QVERIFY(job.Finished());
    QVERIFY(!job.AwaitsProof());
    const TJobRecord &r = job.Records().front();
    QCOMPARE(JobStateWord(r.State), state);
    QCOMPARE(r.sReason, reason);
    // Progress tells how far the work on the module is, not how it went, so a refused or skipped
    // module also stands at 100.
    QCOMPARE(job.Progress(0), 100);
    // The version is the one value an upgrade changes: before as it was, after as last seen.
    QCOMPARE(r.Changes.front().sCmd, QStringLiteral("VER"));
    QCOMPARE(r.Changes.front().sBefore, QStringLiteral("V1.0.0"));
    // The version afterwards is checked only for a proved upgrade, since the other rows may never
    // have seen one from this module.
    if (state == QLatin1String("verified"))
        QCOMPARE(r.Changes.front().sAfter, QStringLiteral("V2.0.0"));
}

// Search rounds after the module took the image: "seen=V" (it answered, reporting V) or
// "missed" (a whole round without it). A version to expect that is the one the module had is
// proved only by the module coming back after a missed round.
void TstJobsUnits::expectedVersion_data()
{
    QTest::addColumn<QString>("expect");
    QTest::addColumn<QString>("rounds");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("says");
    // With nothing expected, any version other than the old one is proof, and no missed round is
    // needed.
    QTest::newRow("new version, nothing expected")
        << ""
        << "seen=V1.0.0 seen=V2.0.0" << true << "upgraded V1.0.0 \u2192 V2.0.0";
    // The gap alone proves nothing here. Only when the old version is also the expected one does
    // going away and coming back count, as the next row shows.
    QTest::newRow("same version, nothing expected")
        << ""
        << "seen=V1.0.0 missed seen=V1.0.0" << false << "not confirmed: still reports V1.0.0";
    QTest::newRow("re-flash: gone and back")
        << "V1.0.0"
        << "seen=V1.0.0 missed seen=V1.0.0" << true << "re-flashed V1.0.0 (restarted)";
    // The module answered in both rounds, so it may simply not have restarted yet, and the same
    // version says nothing about the new image.
    QTest::newRow("re-flash: never gone")
        << "V1.0.0"
        << "seen=V1.0.0 seen=V1.0.0" << false
        << "not confirmed: still reports V1.0.0 and was not seen restarting";
    // Being gone is half of the proof: the module must answer again after the missed round. The
    // message still has a version to name because it was seen once before.
    QTest::newRow("re-flash: gone, not back") << "V1.0.0"
                                              << "seen=V1.0.0 missed missed" << false
                                              << "not confirmed: still reports V1.0.0 and was not "
                                                 "seen restarting";
    QTest::newRow("expected version arrives")
        << "V2.0.0"
        << "missed seen=V2.0.0" << true << "upgraded V1.0.0 \u2192 V2.0.0";
    // A different version is not enough once one is expected: V3.0.0 shows a change, but not to
    // the image that was sent.
    QTest::newRow("another version than expected")
        << "V2.0.0"
        << "missed seen=V3.0.0" << false << "not confirmed: reports V3.0.0, not V2.0.0";
    // No round ever saw the module, so there is no version to report and the message falls back to
    // the length of the wait.
    QTest::newRow("never found") << "V1.0.0"
                                 << "missed missed" << false
                                 << "not confirmed: not found again within 5 s";
}

void TstJobsUnits::expectedVersion()
{
    QFETCH(QString, expect);
    QFETCH(QString, rounds);
    QFETCH(bool, confirmed);
    QFETCH(QString, says);
    TUpgradeProof proof(QStringLiteral("V1.0.0"), expect);
    for (const QString &round : rounds.split(QLatin1Char(' '))) {
        // One round is either a sighting or a miss, and their order matters: a miss counts towards
        // a restart only if a sighting follows it.
        if (round == QLatin1String("missed"))
            proof.Missed();
        else
            proof.Seen(round.mid(5));
    }
    QCOMPARE(proof.Confirmed(), confirmed);
    // Which text is asked for depends on the expected result, so a wrong result is reported by the
    // line above before the texts are compared.
    QCOMPARE(confirmed ? proof.Verdict() : proof.WhyNot(5), says);
}

// Folders below a backup root, as jobs and people leave them: the newest by time comes first
// ("_10" after "_9" of the same second, a renamed folder by the time it last changed), and a
// restore by itself passes over the folders of a restore's own copies.
void TstJobsUnits::backupChosenByTime()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    TJobModule module;
    module.sIp = QStringLiteral("127.0.0.2");
    module.sMac = QStringLiteral("02A5C0000001");
    // The files are empty, as only their names and folders matter to the choice. QVERIFY returns
    // from the lambda alone, so after a failure in here the test carries on but is still marked as
    // failed.
    const auto make = [&](const QString &AsFolder, bool AbWithFile) {
        QVERIFY(dir.mkpath(AsFolder));
        if (AbWithFile) {
            QFile f(dir.filePath(AsFolder + QStringLiteral("/02A5C0000001.txt")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    };
    // Three folders of one second. Compared as plain text, _10 would sort before _9, so the number
    // at the end has to be read as a number.
    make(QStringLiteral("20250301_120000"), true);
    make(QStringLiteral("20250301_120000_9"), true);
    make(QStringLiteral("20250301_120000_10"), true);
    make(QStringLiteral("20250302_080000-before-restore"), true);
    // The newest of the dated folders, but without a file for this module. A choice that stopped
    // at the newest folder would find nothing.
    make(QStringLiteral("20250302_090000"), false); // another module's backup
    make(QStringLiteral("old"), true);
    // "old" was made long before the dated ones.
    const QByteArray old = dir.filePath(QStringLiteral("old")).toLocal8Bit();
    // Access and change time are both set. This has to come after the file was made, because
    // creating a file inside a folder renews the folder's change time.
    const struct timeval times[2] = {{1262304000, 0}, {1262304000, 0}}; // 2010-01-01
    QCOMPARE(utimes(old.constData(), times), 0);

    // The listing keeps every folder, the copies made before a restore and the one without this
    // module's file included; passing over them is left to the choice below.
    QCOMPARE(BackupFoldersByTime(root.path(), true),
             (QStringList{"20250302_090000", "20250302_080000-before-restore", "20250301_120000_10",
                          "20250301_120000_9", "20250301_120000", "old"}));
    QString why;
    // The walk goes from the newest down: 20250302_090000 has no file for this module, the
    // before-restore folder is passed over, and 20250301_120000_10 is the first that fits.
    QCOMPARE(ChooseBackupFile(root.path(), module, why),
             dir.filePath(QStringLiteral("20250301_120000_10/02A5C0000001.txt")));
    // A folder or a file named is taken as it is.
    QCOMPARE(ChooseBackupFile(dir.filePath(QStringLiteral("20250302_080000-before-restore")),
                              module, why),
             dir.filePath(QStringLiteral("20250302_080000-before-restore/02A5C0000001.txt")));
    // A full path to a file comes back unchanged, although newer backups of the module exist.
    QCOMPARE(ChooseBackupFile(dir.filePath(QStringLiteral("old/02A5C0000001.txt")), module, why),
             dir.filePath(QStringLiteral("old/02A5C0000001.txt")));
    // Another module's MAC at this address too: its file carries the address.
    module.bMacRepeated = true;
    QCOMPARE(BackupFileName(module), QStringLiteral("02A5C0000001_127.0.0.2.txt"));
    // The files named by the MAC alone are still there but must not be used: with two modules
    // sharing the MAC, they could belong to the other one.
    QVERIFY(ChooseBackupFile(root.path(), module, why).isEmpty());
    QCOMPARE(why, QStringLiteral("no backup of 02A5C0000001_127.0.0.2.txt in %1").arg(root.path()));
}

QTEST_GUILESS_MAIN(TstJobsUnits)
#include "tst_jobs_units.moc"
