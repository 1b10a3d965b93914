// Whether a module can reach a server of ours, asked of this machine's real interfaces and
// routing table (loopback only; 192.0.2.0/24 is never a local subnet).

#include "transport/uReach.h"

#include <QtTest>

class TstReach : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reach_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("why"); // empty: reachable; else a part of the reason
        QTest::newRow("same subnet") << "127.0.0.1"
                                     << "127.0.0.31"
                                     << "";
        // The expected part is the module's own address, so the reason has to name it.
        QTest::newRow("outside the subnet, routed elsewhere") << "127.0.0.1"
                                                              << "192.0.2.77"
                                                              << "192.0.2.77";
        QTest::newRow("any address") << "0.0.0.0"
                                     << "127.0.0.31"
                                     << "no address a module can";
        // Both addresses would share a /24, yet that is not enough: the server address must belong
        // to a local interface.
        QTest::newRow("not this computer's") << "192.0.2.1"
                                             << "192.0.2.7"
                                             << "not an address of this computer";
        QTest::newRow("module without an address") << "127.0.0.1"
                                                   << ""
                                                   << "no IPv4 address";
    }
    void reach()
    {
        QFETCH(QString, server);
        QFETCH(QString, module);
        QFETCH(QString, why);
        const QString got = WhyServerUnreachable(server, module);
        // Empty needs its own branch, because contains("") is true for any string and would let an
        // unwanted reason pass.
        if (why.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(why), qPrintable(got));
    }

    // The Ethernet upgrade's broadcasts stay on the local address's own segment.
    void segment_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("why"); // empty: on the segment (or nothing can be told)
        QTest::newRow("in the subnet") << "127.0.0.1"
                                       << "127.9.8.7"
                                       << "";
        QTest::newRow("behind a router") << "127.0.0.1"
                                         << "192.0.2.77"
                                         << "another network than 127.0.0.0/8";
        // The same pair is refused in reach_data; here an unknown local address gives no mask to
        // judge by, hence no objection.
        QTest::newRow("not a local address") << "192.0.2.1"
                                             << "192.0.2.7"
                                             << "";
        QTest::newRow("no address") << "127.0.0.1"
                                    << ""
                                    << "";
    }
    void segment()
    {
        QFETCH(QString, local);
        QFETCH(QString, module);
        QFETCH(QString, why);
        const QString got = WhyNotOnSegment(local, module);
        if (why.isEmpty())
            QVERIFY2(got.isEmpty(), qPrintable(got));
        else
            QVERIFY2(got.contains(why), qPrintable(got));
    }

    void routeSource()
    {
        QCOMPARE(LocalAddressTowards(QStringLiteral("127.0.0.9")), QStringLiteral("127.0.0.1"));
        QVERIFY(LocalAddressTowards(QStringLiteral("no address")).isEmpty());
        TRouteProbe probe;
        QString why;
        QCOMPARE(probe.SourceTowards(0x7F000009u, why), 0x7F000001u);
    }
};

QTEST_GUILESS_MAIN(TstReach)
#include "tst_reach.moc"
