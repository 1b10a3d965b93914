// Collecting and parsing the access-point scan: pieces fed one after another, what the list
// shows when a reply completes, and what leaves the collection untouched.

#include "plugins/wifi/uScanReply.h"

#include <QtTest>

// Feeds texts to ScanFeed, which keeps nothing itself: it takes a state and a piece and returns
// the next state, with the networks once a reply is complete. The feed test hands the state on
// from piece to piece and checks names and collecting flag; the details test gives a whole reply
// at once and checks signal and security. No window, host or module takes part.
class TestScanReply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void feed_data()
    {
        QTest::addColumn<QStringList>("pieces");
        // Each completed reply's names joined by "|", replies separated by "#".
        QTest::addColumn<QString>("lists");
        // Whether the state still waits for more after the last piece.
        QTest::addColumn<bool>("collecting");

        const QString head = QStringLiteral("+OK=\r\nSSID,BSSID,Security,Indicator\r\n");
        QTest::newRow("one piece")
            << QStringList{head + "Lab,02:11,WPA2,90\r\nShop,02:12,WPA2,70\r\n\r\n"} << "Lab|Shop"
            << false;
        // The same text as in the first row, cut inside an address and inside a name; the result
        // must not depend on the cuts.
        QTest::newRow("three pieces, cut inside lines")
            << QStringList{head + "Lab,02:1", "1,WPA2,90\r\nSho", "p,02:12,WPA2,70\r\n\r\n"}
            << "Lab|Shop" << false;
        // The echoed command ahead of the marker is skipped. One line end is enough to finish, the
        // blank line of the rows above is not required.
        QTest::newRow("marker not at the start")
            << QStringList{"AT+WSCAN\r\n" + head + "Lab,02:11,WPA2,90\r\n"} << "Lab" << false;
        QTest::newRow("other header columns after the marker")
            << QStringList{"+OK=\r\nSSID,BSSID,Ch\r\nLab,02:11,6\r\n"} << "Lab" << false;
        QTest::newRow("quoted name with a comma")
            << QStringList{head + "\"Guest,Net\",02:13,OPEN,55\r\nLab,02:11,WPA2,90\r\n"}
            << "Guest,Net|Lab" << false;
        // Inside quotes a line break belongs to the name and two quotes stand for one, so the
        // three at the end are one quote of the name and the closing one.
        QTest::newRow("quoted name with a line break and a doubled quote")
            << QStringList{head + "\"Two\r\n\"\"Lines\"\"\",02:13,OPEN,55\r\n"}
            << "Two\r\n\"Lines\"" << false;
        // Without quotes the name ends at the first comma, leaving "Guest".
        QTest::newRow("unquoted comma cuts the name")
            << QStringList{head + "Guest,Net,02:13,OPEN,55\r\n"} << "Guest" << false;
        QTest::newRow("apostrophe protects nothing")
            << QStringList{head + "Bob's phone,02:14,WPA2,40\r\nLab,02:11,WPA2,90\r\n"}
            << "Bob's phone|Lab" << false;
        QTest::newRow("empty first field adds nothing")
            << QStringList{head + ",02:15,WPA2,30\r\nLab,02:11,WPA2,90\r\n"} << "Lab" << false;
        // A piece that ends with a line end completes the reply. "Shop" then arrives with no
        // collection running and is dropped.
        QTest::newRow("early line end ends the reply, the rest is ignored")
            << QStringList{head + "Lab,02:11,WPA2,90\r\n", "Shop,02:12,WPA2,70\r\n"} << "Lab"
            << false;
        QTest::newRow("no line end yet: still collecting")
            << QStringList{head + "Lab,02:11,WP"} << "" << true;
        // The error text also ends with a line end, yet it neither completes the reply nor enters
        // it: "02:1" and "1,WPA2,90" still join into one line.
        QTest::newRow("error piece changes nothing")
            << QStringList{head + "Lab,02:1", "+ERR=-2\r\n", "1,WPA2,90\r\n"} << "Lab" << false;
        QTest::newRow("error alone starts nothing") << QStringList{"+ERR=-2\r\n"} << "" << false;
        QTest::newRow("text before any marker is ignored")
            << QStringList{"+OK\r\n", "Lab,02:11,WPA2,90\r\n"} << "" << false;
        // The half-collected "Old" is thrown away, not merged with what follows.
        QTest::newRow("a new marker starts over")
            << QStringList{head + "Old,02:1", head + "New,02:11,WPA2,90\r\n"} << "New" << false;
        // The second list holds only "B": nothing is carried over from a completed reply.
        QTest::newRow("two replies")
            << QStringList{head + "A,1,x,1\r\n", head + "B,2,x,2\r\n"} << "A#B" << false;
    }

    void feed()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, lists);
        QFETCH(bool, collecting);
        TScanState state;
        QStringList replies;
        for (const QString &piece : pieces) {
            TScanStep step = ScanFeed(state, piece);
            state = step.State;
            // Set only by the piece that completes a reply, so most steps add nothing here.
            if (step.Networks)
                replies << step.Networks->join(u'|');
        }
        QCOMPARE(replies.join(u'#'), lists);
        QCOMPARE(state.bCollecting, collecting);
    }

    // Signal and security come from the columns the header names, wherever they stand.
    void details_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("networks"); // name/signal/security, "|" between networks
        // The slash in "WPA2PSK/AES" is part of the security text, not a separator of the test.
        QTest::newRow("as the module sends them")
            << "+OK=\r\nSSID,BSSID,Security,Indicator\r\n\"Guest,Net\",02:13,OPEN,55\r\n"
               "Lab,02:11,WPA2PSK/AES,90\r\n\r\n"
            << "Guest,Net/55/OPEN|Lab/90/WPA2PSK/AES";
        QTest::newRow("columns in another order")
            << "+OK=\r\nSSID,BSSID,Indicator,Ch,Security\r\nLab,02:11,90,6,WPA2\r\n"
            << "Lab/90/WPA2";
        QTest::newRow("no such columns") << "+OK=\r\nSSID,BSSID,Ch\r\nLab,02:11,6\r\n"
                                         << "Lab//";
        // Missing fields become empty texts and the network stays in the list, hence "Lab" with
        // two bare slashes.
        QTest::newRow("a line shorter than the header")
            << "+OK=\r\nSSID,BSSID,Security,Indicator\r\nLab,02:11\r\n"
            << "Lab//";
    }

    void details()
    {
        QFETCH(QString, reply);
        QFETCH(QString, networks);
        const TScanStep step = ScanFeed(TScanState(), reply);
        // Must hold before the details are read, as they belong to a completed reply.
        QVERIFY(step.Networks);
        QStringList got;
        for (const TScanNetwork &n : step.Details)
            got << n.sName + u'/' + n.sSignal + u'/' + n.sSecurity;
        QCOMPARE(got.join(u'|'), networks);
    }
};

// The parser needs no widgets, so a core application will do and no display is required.
QTEST_GUILESS_MAIN(TestScanReply)
#include "tst_scanreply.moc"
