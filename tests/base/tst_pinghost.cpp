// The host ping: a real ICMP echo to loopback, and address texts that must not be sent at all.

#include "base/uPingHost.h"

#include <QElapsedTimer>
#include <QtTest>

class TestPingHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ping_data();
    void ping();
    void pingOffTheCallingThread();
};

void TestPingHost::ping_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("reply");
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("another loopback address") << "127.0.0.9" << true;
    // No lookup and no guessing: such texts are refused before anything is sent (the system's
    // lenient parser would turn "1.2.3" into 1.2.0.3 and "" into the broadcast address).
    QTest::newRow("host name") << "localhost" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("short form") << "127.1" << false;
    QTest::newRow("octet out of range") << "127.0.0.256" << false;
    QTest::newRow("trailing text") << "127.0.0.1 x" << false;
}

void TestPingHost::ping()
{
    QFETCH(QString, address);
    QFETCH(bool, reply);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(PingHost(address), reply);
    if (!reply)
        QVERIFY2(clock.elapsed() < 500, "a refused text must not wait for a reply");
}

void TestPingHost::pingOffTheCallingThread()
{
    QObject context;
    int answers = 0;
    bool result = false;
    PingHostAsync(QStringLiteral("127.0.0.1"), &context, [&](bool AbReply) {
        ++answers;
        result = AbReply;
    });
    QTRY_COMPARE(answers, 1);
    QVERIFY(result);
    // A context gone before the answer: the answer is dropped.
    auto *gone = new QObject;
    PingHostAsync(QStringLiteral("127.0.0.1"), gone, [&](bool) { ++answers; });
    delete gone;
    QTest::qWait(300);
    QCOMPARE(answers, 1);
}

QTEST_MAIN(TestPingHost)
#include "tst_pinghost.moc"
