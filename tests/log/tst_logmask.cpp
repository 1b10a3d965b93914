// Keys never reach a log: both directions, any letter case, names with commas intact.

#include "log/uLogMask.h"

#include <QtTest>

// Feeds module traffic to a TSecretMask and checks the text it hands back for the log: the key is
// replaced by stars, while the name and the fields before the key stay as they were. An "+OK="
// answer does not say which command it belongs to, so the mask keeps a history per peer, and
// queries must go through Sent before their answer goes through Received. A table drives the
// checks on whole texts, and a separate loop cuts one answer in two.
class TstLogMask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyMaskedNameIntact_data();
    void keyMaskedNameIntact();
    void answerInPieces();
};

void TstLogMask::keyMaskedNameIntact_data()
{
    QTest::addColumn<QByteArrayList>("sentBefore"); // to the same module, earlier
    QTest::addColumn<int>("answersBefore");         // "+OK=Home,Earlier1" answers already logged
    QTest::addColumn<bool>("received");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("secrets");
    QTest::addColumn<QByteArray>("kept");

    const QByteArrayList none;
    const QByteArrayList query{"AT+WSTA\r\n"};
    QTest::newRow("station save") << none << 0 << false
                                  << QByteArray("AT+WSTA=HomeNet,Secret123\r\n")
                                  << QByteArrayList{"Secret123"} << QByteArray("AT+WSTA=HomeNet,");
    QTest::newRow("station save, small letters")
        << none << 0 << false << QByteArray("at+wsta=HomeNet,Secret123\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("at+wsta=HomeNet,");
    // The comma inside the quotes belongs to the name, so the key starts only after the second
    // comma.
    QTest::newRow("station save, name quoted with comma")
        << none << 0 << false << QByteArray("AT+WSTA=\"Cafe, Free\",Secret123\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("AT+WSTA=\"Cafe, Free\",");
    // A doubled quote stands for one quote inside the name, so neither it nor the comma after "hi"
    // ends the name.
    QTest::newRow("station save, doubled quote in name")
        << none << 0 << false << QByteArray("AT+WSTA=\"Say \"\"hi,\"\"\",Secret123\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("\"Say \"\"hi,\"\"\",");
    // Only the first separator counts. The rest of the line is key, and both halves are looked
    // for, since a mask that stops at the next comma would leave "ret9" readable.
    QTest::newRow("station save, key with a comma")
        << none << 0 << false << QByteArray("AT+WSTA=HomeNet,Sec,ret9\r\n")
        << QByteArrayList{"Sec", "ret9"} << QByteArray("AT+WSTA=HomeNet,");
    // Two open fields come before the key here, so the mask has to know the layout of each
    // command.
    QTest::newRow("access point save")
        << none << 0 << false << QByteArray("AT+WAKEY=WPA2PSK,AES,ApSecret6\r\n")
        << QByteArrayList{"ApSecret6"} << QByteArray("AT+WAKEY=WPA2PSK,AES,");
    QTest::newRow("two commands in one send")
        << none << 0 << false << QByteArray("AT+WMODE=STA\r\nAt+WsTa=HomeNet,Secret123\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("AT+WMODE=STA\r\nAt+WsTa=HomeNet,");
    QTest::newRow("station answer")
        << query << 0 << true << QByteArray("+OK=HomeNet,Secret123\r\n\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("+OK=HomeNet,");
    QTest::newRow("station answer, small letters")
        << QByteArrayList{"at+wsta\r\n"} << 0 << true << QByteArray("+ok=HomeNet,Secret123\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("+ok=HomeNet,");
    QTest::newRow("station answer, name quoted with comma")
        << query << 0 << true << QByteArray("+OK=\"Cafe, Free\",Secret123\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("+OK=\"Cafe, Free\",");
    // Nothing was sent before this row; the echoed command in the received text has to mark the
    // answer that follows it.
    QTest::newRow("station answer after its echo")
        << none << 0 << true << QByteArray("AT+WSTA\r\n+OK=HomeNet,Secret123\r\n")
        << QByteArrayList{"Secret123"} << QByteArray("AT+WSTA\r\n+OK=HomeNet,");
    QTest::newRow("access point answer")
        << QByteArrayList{"AT+WAKEY\r\n"} << 0 << true
        << QByteArray("+OK=WPA2PSK,AES,ApSecret6\r\n") << QByteArrayList{"ApSecret6"}
        << QByteArray("+OK=WPA2PSK,AES,");
    // The answer to a resend arrives after the next command went out.
    QTest::newRow("late answer to a resent query")
        << QByteArrayList{"AT+WSTA\r\n", "AT+WSTA\r\n", "AT+VER\r\n"} << 1 << true
        << QByteArray("+OK=HomeNet,Secret123\r\n") << QByteArrayList{"Secret123"}
        << QByteArray("+OK=HomeNet,");
    QTest::newRow("other answers untouched")
        << QByteArrayList{"AT+UART\r\n"} << 0 << true << QByteArray("+OK=115200,8,1,NONE,NFC\r\n")
        << QByteArrayList{} << QByteArray("+OK=115200,8,1,NONE,NFC\r\n");
}

void TstLogMask::keyMaskedNameIntact()
{
    QFETCH(QByteArrayList, sentBefore);
    QFETCH(int, answersBefore);
    QFETCH(bool, received);
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, secrets);
    QFETCH(QByteArray, kept);

    TSecretMask mask;
    const QString peer = QStringLiteral("127.0.0.2:48899");
    // In the resend row this sends AT+WSTA twice and then AT+VER. One answer is used up below, so
    // the text under test belongs to the second AT+WSTA, although AT+VER was the last command out.
    for (const QByteArray &sent : sentBefore)
        mask.Sent(peer, sent);
    for (int i = 0; i < answersBefore; ++i)
        QVERIFY(!mask.Received(peer, "+OK=Home,Earlier1\r\n").contains("Earlier1"));
    // Another module's traffic changes nothing for this one.
    mask.Sent(QStringLiteral("127.0.0.3:48899"), "AT+VER\r\n");
    const QByteArray shown = received ? mask.Received(peer, text) : mask.Sent(peer, text);
    for (const QByteArray &secret : secrets)
        QVERIFY2(!shown.contains(secret), shown.constData());
    QVERIFY2(shown.contains(kept), shown.constData());
    // Stars must appear exactly when the row lists a secret, so masking an ordinary answer fails
    // as well.
    QVERIFY2(secrets.isEmpty() == !shown.contains("******"), shown.constData());
}

// An answer that arrives in two pieces, cut anywhere: the key shows in neither, the name is whole
// once both pieces are put together.
void TstLogMask::answerInPieces()
{
    const QByteArray answer("+OK=\"Cafe, Free\",Secret123\r\n\r\n");
    const QByteArray key("Secret123");
    // The answer has 30 characters, so cuts 1 to 29 leave neither piece empty. The key starts
    // after 17 characters, so cuts 18 to 25 split the key itself.
    for (qsizetype cut = 1; cut < answer.size(); ++cut) {
        // A new mask for each cut, so no half line or open query carries over from the cut before.
        TSecretMask mask;
        mask.Sent(QStringLiteral("m"), "AT+WSTA\r\n");
        QByteArray shown = mask.Received(QStringLiteral("m"), answer.left(cut));
        shown += mask.Received(QStringLiteral("m"), answer.mid(cut));
        const QByteArray where = "cut at " + QByteArray::number(cut) + ": " + shown;
        // Searching for the whole key would miss a leaked part of it, so each run of three
        // characters is tried: "Sec", "ecr" and on to "123", seven in all.
        for (qsizetype i = 0; i + 3 <= key.size(); ++i)
            QVERIFY2(!shown.contains(key.mid(i, 3)), where.constData());
        QVERIFY2(shown.startsWith("+OK=\"Cafe, Free\","), where.constData());
        QVERIFY2(shown.endsWith("\r\n\r\n"), where.constData());
    }
}

QTEST_GUILESS_MAIN(TstLogMask)
#include "tst_logmask.moc"
