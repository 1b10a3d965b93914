/*
 * Tests the text, hex, address and number helpers and the event-running wait DelayMs. Most tests
 * are pairs: a _data method fills a table, and the method of the same name runs once for each row
 * and fetches its columns by name. Helpers that report success by their return value are also
 * checked for what they leave in their output argument. The DelayMs tests measure real time with
 * wide margins, and the last of them starts and quits the application's event loop.
 */
#include "base/uPublic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTest>
#include <QTimer>

class TestPublic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitStr_data();
    void splitStr();
    void startsEndsWith_data();
    void startsEndsWith();
    void removeAndContains();
    void hexText();
    void bytesToAnsiStrOneCharPerByte_data();
    void bytesToAnsiStrOneCharPerByte();
    void hexStrToBytes_data();
    void hexStrToBytes();
    void isMacStr_data();
    void isMacStr();
    void isIPv4Str_data();
    void isIPv4Str();
    void dottedIPv4_data();
    void dottedIPv4();
    void ipv4TextMatchesQHostAddress();
    void tryStrToInt_data();
    void tryStrToInt();
    void delayMsKeepsEventsRunning();
    void delayMsNested();
    void delayMsEndsWhenTheApplicationQuits();
};

// Blanks separate pieces as the comma does, but a run of blanks, or blanks beside a comma, adds no
// empty piece. Only commas can produce empty pieces.
void TestPublic::splitStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("plain") << "a,b" << QStringList{"a", "b"};
    QTest::newRow("blank after comma") << "a, b" << QStringList{"a", "b"};
    QTest::newRow("blank separates") << "a b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("two commas") << "a,,b" << QStringList{"a", "", "b"};
    QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
    // The blanks at the end matter: "a," gives "a" and an empty piece, while the same text with
    // blanks around the comma gives "a" alone.
    QTest::newRow("blanks after trailing comma") << "a , " << QStringList{"a"};
    QTest::newRow("leading blanks") << "  \t x" << QStringList{"x"};
    QTest::newRow("blank before comma") << "x ,y" << QStringList{"x", "y"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks only") << " \r\n " << QStringList{};
    QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
    // A quote does not protect the comma inside it, so the quoted text splits in two and the
    // quotes stay in the pieces.
    QTest::newRow("quotes are plain") << "\"a,b\"" << QStringList{"\"a", "b\""};
    QTest::newRow("crlf end") << "1,2\r\n" << QStringList{"1", "2"};
}

void TestPublic::splitStr()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(SplitStr(text, QLatin1Char(',')), pieces);
}

// In each row "start" selects the prefix or the suffix function, and "afterCut" is the text left
// when the call is also asked to cut the affix off.
void TestPublic::startsEndsWith_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("affix");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<bool>("match");
    QTest::addColumn<QString>("afterCut");
    QTest::newRow("prefix case") << "at+Ver"
                                 << "AT+" << true << true << true << "Ver";
    // The text keeps its full length here: without a match nothing may be cut.
    QTest::newRow("prefix exact case") << "at+Ver"
                                       << "AT+" << true << false << false << "at+Ver";
    QTest::newRow("empty suffix") << "abc"
                                  << "" << false << false << true << "abc";
    // An affix longer than the text must be a plain mismatch, not a read before the text's start.
    QTest::newRow("suffix longer") << "bc"
                                   << "abc" << false << false << false << "bc";
    QTest::newRow("suffix equal") << "abc"
                                  << "abc" << false << false << true << "";
    QTest::newRow("suffix ignore case") << "x+ok"
                                        << "+OK" << false << true << true << "x";
    // An empty affix is at both ends of every text, the empty one included.
    for (const bool start : {true, false}) {
        // The affix kind goes into the row name, because the loop adds each case twice and the
        // names must tell them apart.
        const char *end = start ? "prefix" : "suffix";
        QTest::addRow("empty %s of null text", end)
            << QString() << "" << start << false << true << QString();
        QTest::addRow("null %s of null text", end)
            << QString() << QString() << start << false << true << QString();
        QTest::addRow("empty %s of empty text", end) << ""
                                                     << "" << start << true << true << "";
    }
}

void TestPublic::startsEndsWith()
{
    QFETCH(QString, text);
    QFETCH(QString, affix);
    QFETCH(bool, start);
    QFETCH(bool, ignoreCase);
    QFETCH(bool, match);
    QFETCH(QString, afterCut);
    // Two copies, since the functions may change their first argument: one call only asks, the
    // other also cuts.
    QString uncut = text;
    QString cut = text;
    if (start) {
        QCOMPARE(StrStartsWith(uncut, affix, false, ignoreCase), match);
        QCOMPARE(StrStartsWith(cut, affix, true, ignoreCase), match);
    } else {
        QCOMPARE(StrEndsWith(uncut, affix, false, ignoreCase), match);
        QCOMPARE(StrEndsWith(cut, affix, true, ignoreCase), match);
    }
    // Without the cut flag the text must come back unchanged, even on a match.
    QCOMPARE(uncut, text);
    QCOMPARE(cut, afterCut);
}

void TestPublic::removeAndContains()
{
    // An empty text is contained nowhere, although StrStartsWith and StrEndsWith accept an empty
    // affix.
    QVERIFY(!StrContains("abc", ""));
    QVERIFY(StrContains("abc", "bc"));
    QVERIFY(!StrContains("abc", "BC"));
    // Removing "aa" from "aaa" leaves the one "a" that is not part of the match.
    QCOMPARE(StrRemove("aaa", "aa"), QString("a"));
    QCOMPARE(StrRemove("abc", ""), QString("abc"));
    QCOMPARE(StrRemoveAll("AT+X\r\n+OK\r\n", {"\r", "\n"}), QString("AT+X+OK"));
    // Each text applies to the result of the previous one.
    QCOMPARE(StrRemoveAll("abbc", {"b", "ac"}), QString(""));
}

void TestPublic::hexText()
{
    // 171 and 255 do not fit a signed char as positive values, so they show whether bytes are read
    // as unsigned: AB and FF, with no sign extension.
    const char bytes[] = {1, char(171), char(255)};
    // The separator follows every byte, the last one included, hence the blank at the end.
    QCOMPARE(BufToHexStr(bytes, 3, " "), QString("01 AB FF "));
    QCOMPARE(BufToHexStr(bytes, 3, ""), QString("01ABFF"));
    QCOMPARE(BufToHexStr(bytes, 0, " "), QString());
    QCOMPARE(BytesToHexStr(QByteArray(bytes, 3), "-"), QString("01-AB-FF-"));
    // The length is passed in, so the zero byte in the middle does not end the text.
    QCOMPARE(BytesToAnsiStr("AT\0+", 4), QString::fromLatin1("AT\0+", 4));
}

// These bytes tempt a decoder to merge or replace them: a lone high byte, a valid UTF-8 pair,
// bytes that are never valid in UTF-8, and finally all 256 values at once.
void TestPublic::bytesToAnsiStrOneCharPerByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lone high byte") << QByteArray("\x80");
    QTest::newRow("a pair that is one character in UTF-8") << QByteArray("\xC3\xA9");
    QTest::newRow("high bytes between text") << QByteArray("A\xFF\xFEZ\x81");
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QTest::newRow("every byte value") << all;
}

// Whatever the locale's encoding, every byte becomes one character of its own, and different
// bytes stay different characters: nothing is lost, merged or replaced.
void TestPublic::bytesToAnsiStrOneCharPerByte()
{
    QFETCH(QByteArray, bytes);
    const QString text = BytesToAnsiStr(bytes.constData(), int(bytes.size()));
    // Equal sizes rule out merging, as with the pair C3 A9, which a UTF-8 decoder would turn into
    // one character.
    QCOMPARE(text.size(), bytes.size());
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Bytes below 0x80 must keep their ASCII meaning; for higher ones the test fixes only that
        // they stay distinct.
        if (uchar(bytes[i]) < 0x80)
            QCOMPARE(text.at(i), QLatin1Char(bytes[i]));
        // Compares each byte with all earlier ones. Equal bytes may share a character; for the
        // 256-value row this makes 256 * 255 / 2 = 32640 pairs.
        for (qsizetype j = 0; j < i; ++j)
            QVERIFY2(bytes[i] == bytes[j] || text.at(i) != text.at(j),
                     qPrintable(QStringLiteral("bytes %1 and %2 give one character")
                                    .arg(uchar(bytes[i]))
                                    .arg(uchar(bytes[j]))));
    }
}

void TestPublic::hexStrToBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("raises");
    QTest::newRow("blanks") << "01 ab FF" << QByteArray("\x01\xab\xff", 3) << false;
    // The pair AB becomes one byte and the unpaired C is dropped without an error; by the same
    // rule a single digit gives no bytes.
    QTest::newRow("odd length") << "ABC" << QByteArray("\xab", 1) << false;
    QTest::newRow("empty") << "" << QByteArray() << false;
    QTest::newRow("one digit") << "A" << QByteArray() << false;
    QTest::newRow("bad pair") << "0G" << QByteArray() << true;
    // The valid first pair does not rescue the text: the call raises instead of returning the
    // bytes read so far.
    QTest::newRow("bad second pair") << "00 xz" << QByteArray() << true;
}

void TestPublic::hexStrToBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raises);
    if (raises)
        QVERIFY_THROWS_EXCEPTION(EConvertError, HexStrToBytes(text));
    else
        QCOMPARE(HexStrToBytes(text), bytes);
}

// Only twelve hex digits in a row are accepted, in either case; the common written forms with
// colons or dashes are refused.
void TestPublic::isMacStr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << "ACCF23A1B2C3" << true;
    QTest::newRow("lower") << "accf23a1b2c3" << true;
    QTest::newRow("11 digits") << "ACCF23A1B2C" << false;
    QTest::newRow("13 digits") << "ACCF23A1B2C3D" << false;
    QTest::newRow("colons") << "AC:CF:23:A1:B2" << false;
    QTest::newRow("dashes") << "AC-CF-23-A1-B" << false;
    QTest::newRow("not hex") << "ACCF23A1B2CG" << false;
}

void TestPublic::isMacStr()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsMacStr(text), valid);
}

// IsIPv4Str is the lenient check: it reads each part as a number, so leading zeros, a hex part and
// a blank in place of a dot all pass. IsDottedIPv4, tested further down, refuses such forms.
void TestPublic::isIPv4Str_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("private") << "192.168.0.1" << true;
    QTest::newRow("zero") << "0.0.0.0" << true;
    QTest::newRow("256") << "256.1.1.1" << false;
    QTest::newRow("three parts") << "1.2.3" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("negative") << "-1.2.3.4" << false;
    QTest::newRow("blank for dot") << "1 2.3.4" << true;
    QTest::newRow("empty part") << "1..3.4" << false;
    // $FF is read as hex 255, the largest value a part may have.
    QTest::newRow("hex part") << "$FF.0.0.1" << true;
    QTest::newRow("word") << "a.b.c.d" << false;
    QTest::newRow("empty") << "" << false;
    // Digits and dots alone are read directly; these must agree with the general reading.
    QTest::newRow("leading zeros") << "001.002.003.0255" << true;
    // The number of digits does not count, only the value: this part is 10.
    QTest::newRow("many leading zeros") << "0000000000000010.0.0.1" << true;
    QTest::newRow("leading zeros past 255") << "1.2.3.0256" << false;
    QTest::newRow("trailing dot") << "1.2.3." << false;
    QTest::newRow("leading dot") << ".1.2.3" << false;
    QTest::newRow("four parts and a dot") << "1.2.3.4." << false;
    QTest::newRow("dots only") << "..." << false;
    // The part is larger than 32 bits can hold, so it must be refused and not wrap round to a
    // small number.
    QTest::newRow("long number") << "1.2.3.99999999999" << false;
}

void TestPublic::isIPv4Str()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsIPv4Str(text), valid);
}

// The strict form: four decimal parts of 0 to 255 with no leading zeros, signs or blanks. Refused
// rows carry 0 as a filler value that the test does not use.
void TestPublic::dottedIPv4_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("value");
    // The first part is the highest byte: 192 is C0, 168 is A8, then 00 and 01.
    QTest::newRow("private") << "192.168.0.1" << true << 0xC0A80001u;
    QTest::newRow("zero") << "0.0.0.0" << true << 0u;
    QTest::newRow("broadcast") << "255.255.255.255" << true << 0xFFFFFFFFu;
    QTest::newRow("leading zero") << "10.0.0.01" << false << 0u;
    QTest::newRow("four digits") << "10.0.0.0001" << false << 0u;
    QTest::newRow("256") << "10.0.0.256" << false << 0u;
    QTest::newRow("three parts") << "10.0.1" << false << 0u;
    QTest::newRow("five parts") << "10.0.0.1.2" << false << 0u;
    QTest::newRow("empty part") << "10..0.1" << false << 0u;
    QTest::newRow("trailing dot") << "10.0.0.1." << false << 0u;
    QTest::newRow("blank") << " 10.0.0.1" << false << 0u;
    QTest::newRow("sign") << "+10.0.0.1" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void TestPublic::dottedIPv4()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, value);
    QCOMPARE(IsDottedIPv4(text), valid);
    // A marker value that no valid row expects: if the text is refused, the output argument must
    // still hold it.
    quint32 got = 0x12345678u;
    QCOMPARE(DottedIPv4Value(text, got), valid);
    QCOMPARE(got, valid ? value : 0x12345678u);
}

void TestPublic::ipv4TextMatchesQHostAddress()
{
    // Every part length (1, 2 and 3 digits, with zeros inside) at every position.
    const quint32 parts[] = {0, 1, 9, 10, 99, 100, 101, 109, 110, 200, 255};
    for (const quint32 part : parts)
        for (int shift = 0; shift < 32; shift += 8) {
            const quint32 address = (part << shift) | (shift == 0 ? 0x0A000000u : 7u);
            const QString text = IPv4Text(address);
            // Qt's own formatting serves as the reference, and reading the text back must return
            // the same number.
            QCOMPARE(text, QHostAddress(address).toString());
            quint32 back = 0;
            QVERIFY(DottedIPv4Value(text, back));
            QCOMPARE(back, address);
        }
}

void TestPublic::tryStrToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("decimal") << "48899" << true << qint64(48899);
    QTest::newRow("negative") << "-1" << true << qint64(-1);
    // Both hex notations are accepted: 1F is 16 + 15 = 31.
    QTest::newRow("dollar hex") << "$1F" << true << qint64(31);
    QTest::newRow("0x hex") << "0x1f" << true << qint64(31);
    QTest::newRow("word") << "abc" << false << qint64(0);
    QTest::newRow("blank inside") << "1 2" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    // This number would fit the 64-bit result but is refused, while the two 32-bit limits below
    // are accepted: the helper's range is narrower than its output type.
    QTest::newRow("too big") << "99999999999" << false << qint64(0);
    QTest::newRow("int32 max") << "2147483647" << true << qint64(2147483647);
    QTest::newRow("int32 min") << "-2147483648" << true << qint64(-2147483648LL);
    QTest::newRow("hex overflow") << "$FFFFFFFFFFFFFFFFFF" << false << qint64(0);
}

void TestPublic::tryStrToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    qint64 got = 0;
    QCOMPARE(TryStrToInt(text, got), ok);
    // The output is compared only on success; what it holds after a failure is not fixed by this
    // test.
    if (ok)
        QCOMPARE(got, value);
}

void TestPublic::delayMsKeepsEventsRunning()
{
    int ticks = 0;
    QTimer timer;
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    // A 100 ms timer fires about three times in 350 ms, near 100, 200 and 300. The check allows
    // one more or less for timer slack; a wait that blocked the event loop would give none.
    DelayMs(350);
    QVERIFY(clock.elapsed() >= 350);
    QVERIFY2(ticks >= 2 && ticks <= 4, qPrintable(QString::number(ticks)));
    // Zero and negative times must simply return; a negative one taken as a huge wait would hang
    // the test here.
    DelayMs(0);
    DelayMs(-5);
}

void TestPublic::delayMsNested()
{
    // A handler running inside the outer wait waits longer itself: the outer call returns only
    // after the inner one has.
    bool innerDone = false;
    // The inner wait starts about 20 ms into the outer one and ends near 220 ms. The outer wait is
    // due at 50 ms but lies beneath the inner call on the stack, so it cannot return earlier.
    QTimer::singleShot(20, this, [&] {
        DelayMs(200);
        innerDone = true;
    });
    QElapsedTimer clock;
    clock.start();
    DelayMs(50);
    QVERIFY(innerDone);
    QVERIFY(clock.elapsed() >= 200);
}

void TestPublic::delayMsEndsWhenTheApplicationQuits()
{
    // Once quit is asked every new event loop returns at once: a wait that went on regardless
    // would spin the processor for its whole time, and a loop of waits would never end.
    bool bFirst = true;
    bool bSecond = true;
    qint64 iFirstMs = 0;
    qint64 iSecondMs = 0;
    // Queued before exec() starts, so the waits run inside the application's main loop, where a
    // quit request takes effect.
    QTimer::singleShot(0, this, [&] {
        // Fires during the first DelayMs, which must then break off; the second one starts when
        // quitting has already been asked.
        QTimer::singleShot(50, this, [] { QCoreApplication::exit(0); });
        QElapsedTimer clock;
        clock.start();
        bFirst = DelayMs(5000);
        // restart returns the time of the first wait and begins timing the second.
        iFirstMs = clock.restart();
        bSecond = DelayMs(5000);
        iSecondMs = clock.elapsed();
    });
    // Returns only after the handler above has finished both waits, so the locals it captured by
    // reference are still alive and filled in.
    QCoreApplication::exec();
    QVERIFY(!bFirst);
    QVERIFY(!bSecond);
    // Half of the requested 5000 ms: far above the 50 ms expected, yet too short for a wait that
    // ran its full time.
    QVERIFY2(iFirstMs < 2500, qPrintable(QString::number(iFirstMs)));
    QVERIFY2(iSecondMs < 2500, qPrintable(QString::number(iSecondMs)));
    QVERIFY(DelayMs(20)); // an ordinary wait again once the loop has ended
}

// The waits and timers need an application object, but no window system.
QTEST_GUILESS_MAIN(TestPublic)
#include "tst_public.moc"
