// Address ranges as a user types them: what each form stands for, and what is refused.

#include "base/uAddressTargets.h"

#include <QtTest>

// Runs table rows through Add one text at a time, then checks on a single object how lists merge,
// stay whole on refusal and are capped.
class TstAddressTargets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entries_data();
    void entries();
    void listsMergeAndCap();
};

// Each row goes through one of two helpers: ok fills in the expected bounds and count, bad fills
// in a word of the expected message.
void TstAddressTargets::entries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first"); // empty: refused
    QTest::addColumn<QString>("last");
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<QString>("error"); // a word the message must hold

    const auto ok = [](const char *name, const char *text, const char *first, const char *last,
                       qulonglong count) {
        QTest::newRow(name) << text << first << last << count << QString();
    };
    const auto bad = [](const char *name, const char *text, const char *why) {
        // The empty "first" is what sends entries() down its refusal branch.
        QTest::newRow(name) << text << QString() << QString() << 0ull << why;
    };
    ok("single", "172.16.5.9", "172.16.5.9", "172.16.5.9", 1);
    // A /24 has 256 addresses; without .0 and .255 that leaves 254.
    ok("cidr /24 drops network and broadcast", "192.168.7.0/24", "192.168.7.1", "192.168.7.254",
       254);
    ok("cidr /16", "10.20.0.0/16", "10.20.0.1", "10.20.255.254", 65534);
    // The host part .3 is masked off, so the range starts at .1 and not at .3.
    ok("cidr host bits mean the network", "10.1.2.3/24", "10.1.2.1", "10.1.2.254", 254);
    ok("cidr /30 keeps its two hosts", "10.0.0.4/30", "10.0.0.5", "10.0.0.6", 2);
    // With only two addresses, or one for /32, nothing is dropped as network or broadcast.
    ok("cidr /31 keeps both", "10.0.0.4/31", "10.0.0.4", "10.0.0.5", 2);
    ok("cidr /32", "10.0.0.4/32", "10.0.0.4", "10.0.0.4", 1);
    // 2^24 = 16777216 addresses less two gives 16777214.
    ok("cidr /8 is the largest", "10.0.0.0/8", "10.0.0.1", "10.255.255.254", 16777214);
    ok("last-octet range", "192.168.7.10-40", "192.168.7.10", "192.168.7.40", 31);
    ok("blanks around the dash", " 192.168.7.10 - 40 ", "192.168.7.10", "192.168.7.40", 31);
    // .250 to .255 gives 6 addresses and .0 to .5 of the next octet gives 6 more, 12 in all; a
    // dash range drops none.
    ok("full range across octets", "10.0.0.250-10.0.1.5", "10.0.0.250", "10.0.1.5", 12);
    ok("one-address range", "10.0.0.7-7", "10.0.0.7", "10.0.0.7", 1);
    ok("loopback", "127.1.0.0/16", "127.1.0.1", "127.1.255.254", 65534);

    bad("empty", "", "no address");
    bad("words", "plant-b", "no address");
    // Here 07 would be a valid octet without its zero, so the message offers the corrected text;
    // 0256 below is past 255 either way and is simply no address.
    bad("leading zero", "192.168.07.1", "leading zero in \"192.168.07.1\"; write 192.168.7.1");
    bad("leading zero in a range's end", "10.0.0.1-10.0.0.09", "leading zero");
    bad("leading zero before a prefix", "010.0.0.0/8", "leading zero");
    bad("zero-padded octet past 255", "10.0.0.0256", "no address");
    bad("five octets", "1.2.3.4.5", "no address");
    bad("octet over 255", "10.0.0.256", "no address");
    bad("prefix over 32", "10.0.0.0/33", "prefix");
    bad("prefix not a number", "10.0.0.0/x", "prefix");
    bad("prefix with leading zero", "10.0.0.0/024", "prefix");
    bad("missing prefix", "10.0.0.0/", "prefix");
    bad("/7 too large", "10.0.0.0/7", "/8 at most");
    bad("/0 too large", "0.0.0.0/0", "/8 at most");
    bad("backwards", "192.168.7.40-10", "backwards");
    bad("backwards full", "10.0.1.0-10.0.0.9", "backwards");
    bad("end over 255", "192.168.7.10-300", "0..255");
    bad("end not a number", "192.168.7.10-x", "0..255");
    // This spans two whole /8 blocks plus one address, so the size limit holds for dash ranges as
    // well as for prefixes.
    bad("full range too large", "10.0.0.0-12.0.0.0", "/8 at most");
    bad("cidr and dash", "10.0.0.0/24-30", "either");
    bad("zero network", "0.1.2.3", "0.x.x.x");
    bad("multicast", "224.0.0.1", "multicast");
    // The first address alone would pass; the end of the range is checked too.
    bad("range into multicast", "223.255.255.250-224.0.0.3", "multicast");
    bad("limited broadcast", "255.255.255.255", "broadcast");
}

void TstAddressTargets::entries()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(qulonglong, count);
    QFETCH(QString, error);

    TAddressTargets targets;
    QString why;
    const bool added = targets.Add(text, why);
    if (first.isEmpty()) {
        QVERIFY2(!added, qPrintable(text));
        QVERIFY2(why.contains(error), qPrintable(why));
        // A refused text must leave the object empty, not partly filled.
        QVERIFY(targets.IsEmpty());
        return;
    }
    QVERIFY2(added, qPrintable(why));
    QCOMPARE(targets.Count(), count);
    QCOMPARE(TAddressTargets::AddressText(targets.At(0)), first);
    QCOMPARE(TAddressTargets::AddressText(targets.At(count - 1)), last);
    // The addresses just outside both ends catch a range that is one too wide, which the count and
    // the end values alone might not show.
    QVERIFY(!targets.Contains(targets.At(0) - 1));
    QVERIFY(!targets.Contains(targets.At(count - 1) + 1));
}

void TstAddressTargets::listsMergeAndCap()
{
    TAddressTargets targets;
    QString why;
    // Overlapping and adjacent entries: every address once, in order.
    QVERIFY2(targets.Add(QStringLiteral("10.0.0.10-20, 10.0.0.15-30;10.0.0.31 10.0.0.5"), why),
             qPrintable(why));
    // .10 to .30 is 21 addresses after the overlap is merged, .31 adjoins them and .5 stands
    // apart: 21 + 1 + 1 = 23.
    QCOMPARE(targets.Count(), 23ull);
    // The two intervals are .5 alone and .10 to .31.
    QCOMPARE(targets.Intervals().size(), size_t(2));
    QCOMPARE(TAddressTargets::AddressText(targets.At(1)), QStringLiteral("10.0.0.10"));
    // Index 0 is .5 and index 1 is .10, so index 6 is .15. It lies in both typed ranges, and the
    // one typed first is named.
    QCOMPARE(targets.RangeOf(targets.At(6)), QStringLiteral("10.0.0.10-20"));
    QCOMPARE(targets.RangeOf(targets.At(22)), QStringLiteral("10.0.0.31"));

    // One bad entry in a list adds nothing of it.
    QVERIFY(!targets.Add(QStringLiteral("10.1.0.1, 10.1.0.300"), why));
    QVERIFY(why.contains(QStringLiteral("10.1.0.300")));
    QCOMPARE(targets.Count(), 23ull);

    // The cap counts the whole list: two /8 are refused, and the list stays as it was.
    QVERIFY(!targets.Add(QStringLiteral("11.0.0.0/8 12.0.0.0/8"), why));
    QVERIFY2(why.contains(QStringLiteral("together")), qPrintable(why));
    QCOMPARE(targets.Count(), 23ull);
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TstAddressTargets)
#include "tst_addresstargets.moc"
