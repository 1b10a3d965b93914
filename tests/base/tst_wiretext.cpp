/*
 * Table-driven checks of the conversion between text and wire bytes: a function ending in _data
 * fills rows, and the test of the same name fetches one row at a time and compares. Most rows fix
 * two things at once, the bytes or text produced and what is reported about the input, so the
 * converter and its checker cannot drift apart. receivedBytes and everyByteComesBack go from bytes
 * to text and back; the other tests go from text to bytes only. The tests share no state and can
 * run in any order.
 */
#include "base/uWireText.h"

#include <QRandomGenerator>
#include <QTest>

// Makes the type known to Qt's meta-type system, through which the codec columns are stored and
// fetched.
Q_DECLARE_METATYPE(TWireCodec)

class TestWireText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void asciiWire_data();
    void asciiWire();
    void systemWire();
    void receivedBytes_data();
    void receivedBytes();
    void typedEscapes_data();
    void typedEscapes();
    void everyByteComesBack_data();
    void everyByteComesBack();
};

// The unsendable column is the exact report expected for the text, and wire holds one '?' for each
// character that could not be sent.
void TestWireText::asciiWire_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("unsendable");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("plain command")
        << QStringLiteral("AT+MID=Lab 3\r\n") << QString() << QByteArray("AT+MID=Lab 3\r\n");
    // The length is given because of the NUL inside: without it the string would end after "a".
    QTest::newRow("control characters are ASCII")
        << QString::fromLatin1("a\0\x7f", 3) << QString() << QByteArray("a\0\x7f", 3);
    // The first character comes again at the end. It is named once, so five characters give four
    // names, but each still takes its own place on the wire as five '?'.
    QTest::newRow("chinese, each named once") << QStringLiteral("车间一号车")
                                              << QStringLiteral("\"车\" (U+8F66), \"间\" (U+95F4), "
                                                                "\"一\" (U+4E00), \"号\" (U+53F7)")
                                              << QByteArray("?????");
    QTest::newRow("latin letters among ASCII")
        << QStringLiteral("Über-Gerät") << QStringLiteral("\"Ü\" (U+00DC), \"ä\" (U+00E4)")
        << QByteArray("?ber-Ger?t");
    // The character takes two QChars in a QString, yet it must give one name and one '?', not two.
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

// Both functions get the same text with no codec argument, so these rows also fix ASCII as the
// default.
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
    // The ASCII rows refuse these same characters; here the report must be empty and the bytes
    // plain UTF-8.
    const QString text = QStringLiteral("车间 Über");
    QCOMPARE(UnsendableChars(text, TWireCodec::System), QString());
    QCOMPARE(TextToWire(text, TWireCodec::System), text.toUtf8());
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QCOMPARE(UnsendableChars(lone, TWireCodec::System), QStringLiteral("U+D800"));
    QCOMPARE(TextToWire(lone, TWireCodec::System), QByteArray("a?b"));
}

// Received bytes read as text and that text sent back: the very same bytes, both ways.
void TestWireText::receivedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TWireCodec>("codec");
    QTest::addColumn<QString>("text");
    // Adds one sample as two rows, for bytes that must read the same under either codec.
    const auto both = [](const char *AName, const QByteArray &ABytes, const QString &AText) {
        QTest::addRow("%s, network", AName) << ABytes << TWireCodec::Ascii << AText;
        QTest::addRow("%s, serial", AName) << ABytes << TWireCodec::System << AText;
    };
    both("plain reply kept as it is", "+OK=Lab 3,9600\r\n\r\n",
         QStringLiteral("+OK=Lab 3,9600\r\n\r\n"));
    both("controls stay for the views to escape", QByteArray("a\0\x1b\x7f", 4),
         QString::fromLatin1("a\0\x1b\x7f", 4));
    both("backslash doubled", "+OK=C:\\dir\\", QStringLiteral("+OK=C:\\\\dir\\\\"));
    // These are four ASCII characters, not the byte E9. Doubling the backslash keeps them apart:
    // sent back undoubled, they would go out as one byte.
    both("an escape the module wrote itself stays text", "\\xE9", QStringLiteral("\\\\xE9"));

    QTest::newRow("high bytes, network") << QByteArray("+OK=Caf\xe9 \xff\x80") << TWireCodec::Ascii
                                         << QStringLiteral("+OK=Caf\\xE9 \\xFF\\x80");
    // C3 A9 is one letter in UTF-8, but the network codec must not join them, so each byte gets
    // its own escape.
    QTest::newRow("UTF-8 is bytes on the network")
        << QByteArray("Caf\xc3\xa9") << TWireCodec::Ascii << QStringLiteral("Caf\\xC3\\xA9");
    QTest::newRow("GBK name, network") << QByteArray("\xb3\xb5\xbc\xe4-1") << TWireCodec::Ascii
                                       << QStringLiteral("\\xB3\\xB5\\xBC\\xE4-1");

    QTest::newRow("UTF-8 characters, serial")
        << QStringLiteral("车间 Über\\").toUtf8() << TWireCodec::System
        << QStringLiteral("车间 Über\\\\");
    // No run of these bytes is valid UTF-8: B3, B5 and BC are continuation bytes without a lead,
    // and E4 is a lead followed by '-'. The result therefore equals the network row.
    QTest::newRow("GBK name, serial") << QByteArray("\xb3\xb5\xbc\xe4-1") << TWireCodec::System
                                      << QStringLiteral("\\xB3\\xB5\\xBC\\xE4-1");
    // C3 A9 becomes a letter, E9 lacks its continuation bytes and is escaped, and the closing
    // backslash is doubled.
    QTest::newRow("valid and stray bytes mixed, serial")
        << QByteArray("Caf\xc3\xa9 \xe9\\") << TWireCodec::System
        << QStringLiteral("Caf\u00e9 \\xE9\\\\");
    // E8 BD begins a three-byte character. Both bytes must be kept, not merged into one
    // replacement character.
    QTest::newRow("sequence cut at the end, serial")
        << QByteArray("a\xe8\xbd") << TWireCodec::System << QStringLiteral("a\\xE8\\xBD");
    // A lax decoder would read C0 AF as '/', which would go back as the single byte 2F.
    QTest::newRow("overlong form, serial")
        << QByteArray("\xc0\xaf.") << TWireCodec::System << QStringLiteral("\\xC0\\xAF.");
    // Decoded, this would be the lone surrogate U+D800, which systemWire shows cannot be sent.
    QTest::newRow("encoded surrogate, serial")
        << QByteArray("\xed\xa0\x80") << TWireCodec::System << QStringLiteral("\\xED\\xA0\\x80");
    // Decoders often drop a leading mark; that would lose three bytes on the way back.
    QTest::newRow("byte-order mark kept, serial")
        << QByteArray("\xef\xbb\xbf+OK") << TWireCodec::System << QStringLiteral("\uFEFF+OK");
    // EF BF BD is the valid encoding of U+FFFD, so that character in decoded text is no proof of a
    // bad byte. Only FF is escaped.
    QTest::newRow("a real replacement character, serial")
        << QByteArray("\xef\xbf\xbd\xff") << TWireCodec::System << QStringLiteral("\uFFFD\\xFF");
}

void TestWireText::receivedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TWireCodec, codec);
    QFETCH(QString, text);
    QCOMPARE(WireToText(bytes, codec), text);
    // Text made from received bytes must have nothing to refuse, or it could not be sent back
    // whole.
    QCOMPARE(UnsendableChars(text, codec), QString());
    QCOMPARE(TextToWire(text, codec), bytes);
}

// What a user types: the two escapes in either case of digit; a backslash that begins neither
// goes out as typed, and the strict check of the command line names it.
void TestWireText::typedEscapes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("badEscape");
    QTest::newRow("lower-case digits")
        << QStringLiteral("Caf\\xe9") << QByteArray("Caf\xe9") << QString();
    // The pair of backslashes is taken first, leaving x41 as plain text; otherwise \x41 would turn
    // into "A".
    QTest::newRow("escaped backslash before x")
        << QStringLiteral("a\\\\x41") << QByteArray("a\\x41") << QString();
    QTest::newRow("stray backslash") << QStringLiteral("C:\\dir") << QByteArray("C:\\dir")
                                     << QStringLiteral("unknown escape \\d (write \\\\ for a "
                                                       "backslash, \\xHH for a byte)");
    QTest::newRow("one digit only") << QStringLiteral("a\\x4") << QByteArray("a\\x4")
                                    << QStringLiteral("\\x needs two hexadecimal digits");
    QTest::newRow("no digit") << QStringLiteral("\\xg1") << QByteArray("\\xg1")
                              << QStringLiteral("\\x needs two hexadecimal digits");
    QTest::newRow("lone backslash at the end")
        << QStringLiteral("a\\") << QByteArray("a\\")
        << QStringLiteral("a lone backslash ends the text (write \\\\ for one)");
    // The typed letter is refused although its code is E9 too; only the escape sends that byte.
    // The escape check stays empty because it judges backslashes, not characters.
    QTest::newRow("a character beside an escape still refused")
        << QStringLiteral("\u00e9\\xE9") << QByteArray("?\xe9") << QString();
}

void TestWireText::typedEscapes()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, wire);
    QFETCH(QString, badEscape);
    QCOMPARE(TextToWire(typed), wire);
    QCOMPARE(BadWireEscape(typed), badEscape);
}

void TestWireText::everyByteComesBack_data()
{
    QTest::addColumn<TWireCodec>("codec");
    QTest::newRow("network") << TWireCodec::Ascii;
    QTest::newRow("serial") << TWireCodec::System;
}

// Every single byte, and seeded random runs weighted towards backslashes, 'x', hex digits and
// UTF-8 lead and continuation bytes, survive the trip through text.
void TestWireText::everyByteComesBack()
{
    QFETCH(TWireCodec, codec);
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        QCOMPARE(TextToWire(WireToText(one, codec), codec), one);
    }
    static const char pool[] = "\\xE9Aa0\xc3\xa9\xe8\xbd\xa6\xf0\x9f\x98\x80\xff\x80\xef\xbb\xbf";
    // A fixed seed gives the same runs each time, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int run = 0; run < 2000; ++run) {
        QByteArray bytes;
        // The upper bound is exclusive: runs are 1 to 23 bytes long.
        const int n = random.bounded(1, 24);
        // One byte in four is drawn from all 256 values, the rest from the pool. The 1 taken off
        // sizeof leaves out the literal's closing NUL.
        for (int i = 0; i < n; ++i)
            bytes += random.bounded(4) == 0 ? char(random.bounded(256))
                                            : pool[random.bounded(int(sizeof pool) - 1)];
        const QString text = WireToText(bytes, codec);
        QVERIFY2(TextToWire(text, codec) == bytes, qPrintable(bytes.toHex(' ')));
        // Each backslash that WireToText writes must begin a valid escape, so its output also
        // passes the strict check for typed text.
        QVERIFY2(BadWireEscape(text).isEmpty(), qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestWireText)
#include "tst_wiretext.moc"
