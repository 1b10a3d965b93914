#include "base/uWireText.h"

#include <QTest>

class TestWireText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void asciiWire_data();
    void asciiWire();
    void systemWire();
    void receivedBytes();
};

void TestWireText::asciiWire_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unsendable");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("plain command") << QStringLiteral("AT+MID=Lab 3\r\n") << QString()
                                   << QByteArray("AT+MID=Lab 3\r\n");
    QTest::newRow("control characters are ASCII")
        << QString::fromLatin1("a\0\x7f", 3) << QString() << QByteArray("a\0\x7f", 3);
    QTest::newRow("chinese, each named once")
        << QStringLiteral("车间一号车") << QStringLiteral("\"车\" (U+8F66), \"间\" (U+95F4), "
                                                        "\"一\" (U+4E00), \"号\" (U+53F7)")
        << QByteArray("?????");
    QTest::newRow("latin letters among ASCII")
        << QStringLiteral("Über-Gerät") << QStringLiteral("\"Ü\" (U+00DC), \"ä\" (U+00E4)")
        << QByteArray("?ber-Ger?t");
    QTest::newRow("surrogate pair is one character")
        << QStringLiteral("x\U0001F600y") << QStringLiteral("\"\U0001F600\" (U+1F600)")
        << QByteArray("x?y");
    QTest::newRow("unprintable named by code only")
        << QStringLiteral("a\u00a0\u200bb") << QStringLiteral("\"\u00a0\" (U+00A0), U+200B")
        << QByteArray("a??b");
    QTest::newRow("replacement character of a read is not sent back")
        << QStringLiteral("Caf\uFFFD") << QStringLiteral("\"\uFFFD\" (U+FFFD)")
        << QByteArray("Caf?");
}

void TestWireText::asciiWire()
{
    QFETCH(QString, text);
    QFETCH(QString, unsendable);
    QFETCH(QByteArray, wire);
    QCOMPARE(UnsendableChars(text), unsendable);
    QCOMPARE(TextToWire(text), wire);
}

// The serial wire carries what the system encoding (UTF-8 here) carries; a lone surrogate has no
// encoding anywhere and is named.
void TestWireText::systemWire()
{
    const QString text = QStringLiteral("车间 Über");
    QCOMPARE(UnsendableChars(text, TWireCodec::System), QString());
    QCOMPARE(TextToWire(text, TWireCodec::System), text.toUtf8());
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QCOMPARE(UnsendableChars(lone, TWireCodec::System), QStringLiteral("U+D800"));
    QCOMPARE(TextToWire(lone, TWireCodec::System), QByteArray("a?b"));
}

void TestWireText::receivedBytes()
{
    QCOMPARE(WireToText(QByteArray("+OK=a\xe9\x80z\r\n")),
             QStringLiteral("+OK=a\uFFFD\uFFFDz\r\n"));
}

QTEST_GUILESS_MAIN(TestWireText)
#include "tst_wiretext.moc"
