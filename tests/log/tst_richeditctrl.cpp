// What one console writes: which entries, which head fields in which order, which look.

#include "base/uGlobals.h"
#include "log/uRichEditCtrl.h"
#include "tests/support/LogProbe.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// Checks what a single TRichEditCtrl writes by giving it entries and reading back the text and
// character formats from its sink's document. Tables cover which kinds of entry are written, how
// the head line is put together and how each kind looks; other tests cover time stamps, multi-line
// messages and saving. The metatype declarations let the enum and set types travel through the
// test tables, which store their values as QVariant. Each test builds its own sink and console, so
// settings do not carry over.
Q_DECLARE_METATYPE(TeLineType)
Q_DECLARE_METATYPE(THexAscType)
Q_DECLARE_METATYPE(TsetHeadType)

namespace {

// The time changes between runs; the layout does not.
QString MaskClock(QString AsHead)
{
    // The brackets must hold a full date or time and nothing else, so an address with a port in
    // the origin field is left alone. For example, ">[Hint][2024-05-01][13:45:07:123]" becomes
    // ">[Hint][DATE][TIME]".
    static const QRegularExpression date(QStringLiteral(R"(\[\d{4}-\d\d-\d\d\])"));
    static const QRegularExpression time(QStringLiteral(R"(\[\d\d:\d\d:\d\d:\d{3}\])"));
    AsHead.replace(date, QStringLiteral("[DATE]"));
    AsHead.replace(time, QStringLiteral("[TIME]"));
    return AsHead;
}

// Takes the format of the block's first fragment only, so the block must hold text and is assumed
// to have one look throughout.
QTextCharFormat LineFormat(const QTextBlock &ABlock)
{
    return ABlock.begin().fragment().charFormat();
}

} // namespace

class TstRichEditCtrl : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void defaults();
    void showStreamSilencesTrafficOnly_data();
    void showStreamSilencesTrafficOnly();
    void headText_data();
    void headText();
    void lineLook_data();
    void lineLook();
    void prefixAndMultiLineMessage();
    void stampIsTheTimeOfTheEntry();
    void saveToFile();
};

void TstRichEditCtrl::defaults()
{
    TLogSink sink;
    TRichEditCtrl log(&sink, QStringLiteral("COM3"));
    QCOMPARE(log.HeadFilter(), (TsetHeadType{htLineType, htWhois, htTime}));
    QCOMPARE(log.HeadFontSize(), 8);
    QCOMPARE(log.MsgFontSize(), 24);
    QCOMPARE(log.Whois(), QStringLiteral("COM3"));
    QCOMPARE(log.DataHexAscType(), haHex);
    // 46 is 32 + 8 + 4 + 2, so this constant has four bits set, one more than the three fields a
    // new console starts with. The table for head texts shows the extra one: its default row also
    // prints the rendering label.
    QCOMPARE(CDefHeadFilter.bits(), 46u);
    // The number must turn back into the same set, so changing the order of the head fields fails
    // here.
    QCOMPARE(TsetHeadType::fromBits(46), CDefHeadFilter);
}

// The four traffic kinds, sent and received, obey the stream switch; the program's own messages
// are written in either case.
void TstRichEditCtrl::showStreamSilencesTrafficOnly_data()
{
    QTest::addColumn<TeLineType>("kind");
    QTest::addColumn<bool>("written");
    QTest::newRow("Tx") << ltTx << false;
    QTest::newRow("RxOk") << ltRxOk << false;
    QTest::newRow("RxErr") << ltRxErr << false;
    QTest::newRow("RxOther") << ltRxOther << false;
    QTest::newRow("Hint") << ltHint << true;
    QTest::newRow("Warn") << ltWarn << true;
    QTest::newRow("Ok") << ltOk << true;
    QTest::newRow("Custom") << ltCustom << true;
}

void TstRichEditCtrl::showStreamSilencesTrafficOnly()
{
    QFETCH(TeLineType, kind);
    QFETCH(bool, written);
    TLogSink sink;
    TRichEditCtrl log(&sink);
    // With no head line, one written entry is exactly one line in the document.
    log.setHeadFilter(TsetHeadType{htNull});
    log.setShowStream(false);
    log.AddLine(QStringLiteral("data"), kind, QString(), haAsc);
    QCOMPARE(LogProbe::documentLines(sink),
             written ? QStringList{QStringLiteral("data")} : QStringList());
    log.setShowStream(true);
    log.AddLine(QStringLiteral("data"), kind, QString(), haAsc);
    // Only the second entry of a traffic kind shows up, which gives 1. The first was dropped while
    // the stream was off and does not come back when it is switched on.
    QCOMPARE(LogProbe::documentLines(sink).size(), written ? 2 : 1);
}

void TstRichEditCtrl::headText_data()
{
    QTest::addColumn<TsetHeadType>("filter");
    QTest::addColumn<TeLineType>("kind");
    QTest::addColumn<QString>("consoleWhois");
    QTest::addColumn<QString>("origin"); // Whois argument of the call
    QTest::addColumn<THexAscType>("hat");
    QTest::addColumn<QString>("head"); // empty: no head line

    const TsetHeadType all{htLineType, htHexAscType, htWhois, htDate, htTime};
    // Fills the %1 in the expected heads below.
    const QString a = QStringLiteral("1.2.3.4:48899 -> 10.0.0.7:48899");
    QTest::newRow("default filter, Tx Asc") << CDefHeadFilter << ltTx << a << QString() << haAsc
                                            << QStringLiteral(">[Tx ->][%1][TIME][Asc]").arg(a);
    // The written order is fixed and differs from the order in which the set lists its fields: the
    // rendering label comes last although the set names it second.
    QTest::newRow("date before time before rendering")
        << all << ltRxOk << a << QString() << haHex
        << QStringLiteral(">[Rx <-][%1][DATE][TIME][Hex]").arg(a);
    // No fields means no head line at all, not a line with a lone ">".
    QTest::newRow("empty filter") << TsetHeadType() << ltTx << a << QString() << haHex << QString();
    // haUnknow has no label, and with no other field chosen nothing is left to print, so the head
    // line goes away too.
    QTest::newRow("only rendering, haUnknow")
        << TsetHeadType{htHexAscType} << ltWarn << a << QString() << haUnknow << QString();
    QTest::newRow("only rendering, haHex") << TsetHeadType{htHexAscType} << ltTx << a << QString()
                                           << haHex << QStringLiteral(">[Hex]");
    // htNull suppresses the head even when other fields are in the same set.
    QTest::newRow("htNull wins") << TsetHeadType{htNull, htLineType, htWhois, htTime} << ltOk << a
                                 << QString() << haUnknow << QString();
    // A field without text is left out together with its brackets. Here both the origin and the
    // rendering are missing.
    QTest::newRow("RxOk haUnknow has no label")
        << CDefHeadFilter << ltRxOk << QString() << QString() << haUnknow
        << QStringLiteral(">[Rx <-][TIME]");
    // An origin given in the call replaces the console's own Whois for that entry.
    QTest::newRow("warn origin argument")
        << CDefHeadFilter << ltWarn << QStringLiteral("COM3") << QStringLiteral("UdpSvr")
        << haUnknow << QStringLiteral(">[Warn][UdpSvr][TIME]");
    QTest::newRow("warn falls back to Whois")
        << CDefHeadFilter << ltWarn << QStringLiteral("COM3") << QString() << haUnknow
        << QStringLiteral(">[Warn][COM3][TIME]");
    QTest::newRow("no origin at all") << CDefHeadFilter << ltWarn << QString() << QString()
                                      << haUnknow << QStringLiteral(">[Warn][TIME]");
    QTest::newRow("success label") << TsetHeadType{htLineType} << ltOk << QString() << QString()
                                   << haUnknow << QStringLiteral(">[Success]");
}

void TstRichEditCtrl::headText()
{
    QFETCH(TsetHeadType, filter);
    QFETCH(TeLineType, kind);
    QFETCH(QString, consoleWhois);
    QFETCH(QString, origin);
    QFETCH(THexAscType, hat);
    QFETCH(QString, head);

    TLogSink sink;
    TRichEditCtrl log(&sink, consoleWhois);
    log.setHeadFilter(filter);
    const QString msg = QStringLiteral("AT+VER\r\n");
    // Through the public helpers, as the transports call them.
    switch (kind) {
    // AddTx and AddRxOk are given the rendering but no origin, while AddWarn and AddOk are given
    // the origin but no rendering. That is why the warn and success rows use haUnknow.
    case ltTx:
        log.AddTx(msg, hat);
        break;
    case ltRxOk:
        log.AddRxOk(msg, hat);
        break;
    case ltWarn:
        log.AddWarn(msg, origin);
        break;
    case ltOk:
        log.AddOk(msg, origin);
        break;
    default:
        // QFAIL leaves the test function, so a new kind in the table must get its own case here.
        QFAIL("row kind not covered");
    }
    // The lines are taken from the end, because the head may be absent while the message and its
    // empty last line are there in every row.
    QStringList lines = LogProbe::documentLines(sink);
    // The trailing line break of the data makes an empty last line.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeLast(), QStringLiteral("AT+VER"));
    // When no line is left, an empty text is compared, which matches the rows that expect no head.
    QCOMPARE(lines.isEmpty() ? QString() : MaskClock(lines.takeFirst()), head);
    QVERIFY(lines.isEmpty());
}

void TstRichEditCtrl::lineLook_data()
{
    QTest::addColumn<TeLineType>("kind");
    // The window text colour depends on the platform's palette, so the table marks it with an
    // invalid QColor and the test looks it up when it runs.
    QTest::addColumn<QColor>("colour"); // invalid: window text
    QTest::addColumn<bool>("bold");
    QTest::newRow("Tx") << ltTx << QColor(0, 0, 255) << false;
    QTest::newRow("RxOk") << ltRxOk << QColor(0, 128, 0) << false;
    QTest::newRow("RxErr") << ltRxErr << QColor(255, 0, 0) << true;
    QTest::newRow("RxOther") << ltRxOther << QColor() << true;
    QTest::newRow("Hint") << ltHint << QColor() << true;
    QTest::newRow("Warn") << ltWarn << QColor(255, 0, 0) << true;
    QTest::newRow("Ok") << ltOk << QColor(0, 128, 0) << true;
    QTest::newRow("Custom") << ltCustom << QColor() << true;
}

void TstRichEditCtrl::lineLook()
{
    QFETCH(TeLineType, kind);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);

    TLogSink sink;
    TRichEditCtrl log(&sink, QStringLiteral("who"));
    // 12 differs from both the message default of 24 and the head size of 8, so the checks below
    // show that the setter reaches the message and leaves the head alone.
    log.setMsgFontSize(12);
    log.AddLine(QStringLiteral("msg"), kind, QStringLiteral("who"), haHex);
    sink.Flush();
    // One block for the head and one for the message; the checks below rely on them being the
    // first and the last.
    QCOMPARE(sink.Document()->blockCount(), 2);

    const QTextCharFormat head = LineFormat(sink.Document()->firstBlock());
    QCOMPARE(head.fontPointSize(), 8.0);
    QCOMPARE(head.fontWeight(), int(QFont::Normal));
    // The head keeps its size, weight and colour whatever the kind of entry; only the message line
    // changes its look.
    QCOMPARE(head.foreground().color(), windowText);

    const QTextCharFormat msg = LineFormat(sink.Document()->lastBlock());
    QCOMPARE(msg.fontPointSize(), 12.0);
    QCOMPARE(msg.fontWeight(), int(bold ? QFont::Bold : QFont::Normal));
    QCOMPARE(msg.foreground().color(), colour.isValid() ? colour : windowText);
}

// Heads in a flood share their formatted second: a later second, or another choice of fields,
// must never show the text kept from before.
void TstRichEditCtrl::stampIsTheTimeOfTheEntry()
{
    TLogSink sink;
    TRichEditCtrl log(&sink);
    // Writes one entry between two clock readings and parses its head back into a time. The format
    // must name exactly the fields of the filter, or the parsed stamp is invalid.
    const auto entryAt = [&](TsetHeadType AFilter, const QString &AsFormat, QDateTime &AStamp,
                             QDateTime &ABefore, QDateTime &AAfter) {
        log.setHeadFilter(AFilter);
        ABefore = QDateTime::currentDateTime();
        log.AddHint(QStringLiteral("x"));
        AAfter = QDateTime::currentDateTime();
        const QStringList lines = LogProbe::documentLines(sink);
        // The last line is the message "x", so the head is the one before it.
        const QString head = lines.at(lines.size() - 2);
        AStamp = QDateTime::fromString(head, AsFormat);
        return head;
    };
    const TsetHeadType both{htDate, htTime};
    const QString bothFormat = QStringLiteral(">[yyyy-MM-dd][hh:mm:ss:zzz]");
    QDateTime stamp, before, after;
    entryAt(both, bothFormat, stamp, before, after);
    // The stamp has milliseconds, so a head taken from an older entry would fall before the first
    // reading.
    QVERIFY2(stamp.isValid() && before <= stamp && stamp <= after, qPrintable(stamp.toString()));

    // The next second, without a fixed sleep.
    const qint64 first = QDateTime::currentMSecsSinceEpoch() / 1000;
    // The second changes after at most about one second, so 2000 ms leaves some room.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() / 1000 != first, 2000);
    entryAt(both, bothFormat, stamp, before, after);
    QVERIFY2(stamp.isValid() && before <= stamp && stamp <= after, qPrintable(stamp.toString()));

    // The same second with the date left out, then the date alone.
    const QString timeOnly =
        entryAt(TsetHeadType{htTime}, QStringLiteral(">[hh:mm:ss:zzz]"), stamp, before, after);
    // The head holds no date, so the parsed date means nothing and only the times of day are
    // compared.
    QVERIFY2(stamp.isValid() && before.time() <= stamp.time() && stamp.time() <= after.time(),
             qPrintable(timeOnly));
    const QString dateOnly =
        entryAt(TsetHeadType{htDate}, QStringLiteral(">[yyyy-MM-dd]"), stamp, before, after);
    // A date alone parses as midnight, which lies before the first reading, so only the dates are
    // compared. The range allows for midnight passing between the two readings.
    QVERIFY2(stamp.isValid() && stamp.date() >= before.date() && stamp.date() <= after.date(),
             qPrintable(dateOnly));
}

void TstRichEditCtrl::prefixAndMultiLineMessage()
{
    TLogSink sink;
    TRichEditCtrl log(&sink);
    log.setHeadFilter(TsetHeadType{htLineType});
    log.setHeadFontSize(10);
    // The prefix brings its own line break. Each "\r\n" must give one new line, not two, so the
    // result is the head plus three lines.
    log.AddHint(QStringLiteral("127.0.0.1\r\n10.0.0.2"), QString(),
                QStringLiteral("Local IP:\r\n"));
    const QStringList expected{QStringLiteral(">[Hint]"), QStringLiteral("Local IP:"),
                               QStringLiteral("127.0.0.1"), QStringLiteral("10.0.0.2")};
    QCOMPARE(LogProbe::documentLines(sink), expected);
    QCOMPARE(LineFormat(sink.Document()->firstBlock()).fontPointSize(), 10.0);
    // Every line of a multi-line message keeps the message look.
    QCOMPARE(LineFormat(sink.Document()->lastBlock()).fontWeight(), int(QFont::Bold));
}

void TstRichEditCtrl::saveToFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TLogSink sink;
    TRichEditCtrl log(&sink);
    log.setHeadFilter(TsetHeadType());
    log.AddWarn(QStringLiteral("Port is occupied"));
    log.AddOk(QStringLiteral("COM3 Opend"));

    const QString text = dir.filePath(QStringLiteral("log.txt"));
    // The entries were not flushed by the test, so saving has to write out the queue first.
    // Without a second argument the file is plain text.
    QVERIFY(log.Save2File(text));
    QFile plain(text);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    // Lines are joined by a single "\n", with none after the last.
    QCOMPARE(plain.readAll(), QByteArray("Port is occupied\nCOM3 Opend"));

    const QString html = dir.filePath(QStringLiteral("log.html"));
    // Passing false saves HTML, which keeps the colours: the warning's red, QColor(255, 0, 0), is
    // found below as "#ff0000".
    QVERIFY(log.Save2File(html, false));
    QFile rich(html);
    QVERIFY(rich.open(QIODevice::ReadOnly));
    const QByteArray bytes = rich.readAll();
    QVERIFY(bytes.contains("Port is occupied"));
    QVERIFY(bytes.contains("#ff0000"));

    // A folder that does not exist: reported, not thrown.
    QVERIFY(!log.Save2File(dir.filePath(QStringLiteral("no/such/dir/log.txt"))));
}

// Character formats and the palette need a GUI application, unlike tests that only handle bytes.
QTEST_MAIN(TstRichEditCtrl)
#include "tst_richeditctrl.moc"
