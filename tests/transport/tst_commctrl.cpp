// The port controller over real pseudo-terminals: setting names and values, the read interval
// time-out, open/close/send log lines, burst cutting, and a port that vanishes while open.

#include "base/uGlobals.h"
#include "log/uLogSink.h"
#include "log/uRichEditCtrl.h"
#include "tests/support/LogProbe.h"
#include "tests/support/SocatPty.h"
#include "transport/uCommCtrl.h"
#include "transport/uRxLineType.h"

#include <QSerialPort>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

// Lets the display mode be a column of a test table, as trafficRendering_data uses it.
Q_DECLARE_METATYPE(THexAscType)

namespace {

// Opens the far end of the pair, where the test plays the module. Gives null when the open fails,
// so callers check the pointer before writing.
std::unique_ptr<QSerialPort> OpenPeer(const QString &APath)
{
    auto port = std::make_unique<QSerialPort>(APath);
    if (!port->open(QIODevice::ReadWrite))
        return nullptr;
    port->setBaudRate(115200);
    return port;
}

// Writes AParts one after the other, each after its own delay, as a module's output would come.
void WriteLater(QSerialPort *APeer, const QList<QPair<int, QByteArray>> &AParts)
{
    // Delays add up: 0, 10, 10 and 800 fire at 0, 10, 20 and 820 ms after the call.
    int at = 0;
    for (const auto &part : AParts) {
        at += part.first;
        // The peer is the timer's context, so pending writes are dropped if it is destroyed first.
        // The bytes are captured by value because the list may be a temporary of the caller.
        QTimer::singleShot(at, APeer, [APeer, bytes = part.second] {
            APeer->write(bytes);
            APeer->flush();
        });
    }
}

} // namespace

// Tests that need a working port call startPty first; the controller then opens endA while the
// test acts as the module on endB. The table tests of names and values never start socat.
class TstCommCtrl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void readIntervalTimeout_data();
    void readIntervalTimeout();
    void settingNames_data();
    void settingNames();
    void fillListsFallBackToDefaults();
    void fcTypeNames_data();
    void fcTypeNames();

    void openAndCloseLogLines();
    void openFailure_data();
    void openFailure();
    void trafficRendering_data();
    void trafficRendering();
    void errorReplyKind_data();
    void errorReplyKind();
    void burstEndsAtGap();
    void burstCutAt1024Bytes();
    void sendRefused_data();
    void sendRefused();
    void settingsApplyToOpenPort();
    void vanishingPortIsReportedOnce();

private:
    bool startPty();
    void openCtrl(TCommCtrl &ACtrl, quint32 ABaud = 115200);

    // Null until startPty succeeds in creating the pair, and dropped again by init, so no pair is
    // carried from one test or data row to the next.
    std::unique_ptr<SocatPty> FPty;
};

void TstCommCtrl::init()
{
    // This switch is global, so it is set again before every test function and data row.
    GShowStream = true;
    FPty.reset();
}

// Reports failure through its result, so that the QVERIFY around the call ends the test itself;
// socat's own messages go to the test output first.
bool TstCommCtrl::startPty()
{
    FPty = std::make_unique<SocatPty>();
    if (!FPty->start()) {
        qWarning("socat: %s", qPrintable(FPty->errors()));
        return false;
    }
    return true;
}

// Needs a started pair, since it reads FPty without a check. Open replaces the read interval with
// the one for the baud rate, so a test that wants its own interval sets it after this call.
void TstCommCtrl::openCtrl(TCommCtrl &ACtrl, quint32 ABaud)
{
    ACtrl.setCommName(FPty->endA());
    ACtrl.setBaudRate(ABaud);
    QVERIFY(ACtrl.Open());
}

void TstCommCtrl::readIntervalTimeout_data()
{
    QTest::addColumn<quint32>("baud");
    QTest::addColumn<quint32>("ms");
    QTest::newRow("0") << 0u << 250u;
    QTest::newRow("1200") << 1200u << 250u;
    // Rows sit on both sides of each edge: 1200 to 1201 goes from 250 to 251 ms, and 20000 to
    // 20001 from 21 to 100 ms. A changed comparison at an edge shows up here.
    QTest::newRow("1201") << 1201u << 251u;
    QTest::newRow("2400") << 2400u << 236u;
    QTest::newRow("9600") << 9600u << 148u;
    QTest::newRow("19200") << 19200u << 31u;
    QTest::newRow("20000") << 20000u << 21u;
    QTest::newRow("20001 jumps up") << 20001u << 100u;
    QTest::newRow("115200") << 115200u << 100u;
}

void TstCommCtrl::readIntervalTimeout()
{
    QFETCH(quint32, baud);
    QFETCH(quint32, ms);
    QCOMPARE(CalcReadIntervalTimeout(baud), ms);
}

void TstCommCtrl::settingNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    // The position in each list is the expected numeric value, so "Even" must be 2 and "_8" must
    // be 3. Reordering a list changes what is tested.
    const QStringList parity{"None", "Odd", "Even", "Mark", "Space"};
    for (int i = 0; i < parity.size(); ++i)
        QTest::addRow("parity %d", i) << "parity" << i << parity[i];
    const QStringList bytes{"_5", "_6", "_7", "_8"};
    for (int i = 0; i < bytes.size(); ++i)
        QTest::addRow("bytes %d", i) << "bytes" << i << bytes[i];
    const QStringList stops{"_1", "_1_5", "_2"};
    for (int i = 0; i < stops.size(); ++i)
        QTest::addRow("stops %d", i) << "stops" << i << stops[i];
}

void TstCommCtrl::settingNames()
{
    QFETCH(QString, kind);
    QFETCH(int, value);
    QFETCH(QString, name);
    // The three kinds share one signature for each direction, so a row only picks which pair of
    // functions to check, and every kind passes through the same round trip and the same bad
    // inputs.
    const auto toName = kind == "parity"  ? ParityName
                        : kind == "bytes" ? ByteSizeName
                                          : StopBitsName;
    const auto toValue = kind == "parity"  ? StrToParity
                         : kind == "bytes" ? StrToByteSize
                                           : StrToStopBits;
    QCOMPARE(toName(value), name);
    QCOMPARE(toValue(name), value);
    // Exact names only.
    QCOMPARE(toValue(name.toLower() + " "), -1);
    QCOMPARE(toValue(QString()), -1);
    QCOMPARE(toName(-1), QString());
    // Parity is the longest list and ends at 4, so 5 is out of range for all three kinds.
    QCOMPARE(toName(5), QString());
}

void TstCommCtrl::fillListsFallBackToDefaults()
{
    // The old entry must be gone after the call: filling replaces the list rather than adding to
    // it.
    QStringList list{"stale"};
    QCOMPARE(FillParityList(list, 2), 2);
    QCOMPARE(list, QStringList({"None", "Odd", "Even", "Mark", "Space"}));
    // An index outside the list selects the default's position instead: 9 gives 0 ("None") for
    // parity, -1 gives 3 ("_8") for byte size, and 3 gives 0 ("_1") for stop bits.
    QCOMPARE(FillParityList(list, 9), 0);
    QCOMPARE(FillByteSizeList(list, 0), 0);
    QCOMPARE(list, QStringList({"_5", "_6", "_7", "_8"}));
    QCOMPARE(FillByteSizeList(list, -1), 3);
    QCOMPARE(FillStopBitsList(list, 2), 2);
    QCOMPARE(list, QStringList({"_1", "_1_5", "_2"}));
    QCOMPARE(FillStopBitsList(list, 3), 0);

    list = QStringList{"stale"};
    // Ports have no default to fall back on, so an unknown or empty name gives -1, yet the list is
    // still filled with the ports present.
    QCOMPARE(FillCommPortList(list, QStringLiteral("no-such-port")), -1);
    QCOMPARE(list, GetCommPortList());
    QCOMPARE(FillCommPortList(list, QString()), -1);
}

void TstCommCtrl::fcTypeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("FC") << "FC" << int(ftRtcCts);
    QTest::newRow("FCR") << "FCR" << int(ftXonXoff);
    QTest::newRow("NFC") << "NFC" << int(ftNone);
    // Matching is by exact case, and a name that is not known means no flow control rather than an
    // error.
    QTest::newRow("lower fc") << "fc" << int(ftNone);
    QTest::newRow("empty") << "" << int(ftNone);
}

void TstCommCtrl::fcTypeNames()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QCOMPARE(int(StrToFcType(name)), type);
}

void TstCommCtrl::openAndCloseLogLines()
{
    QVERIFY(startPty());
    // Declared before the controller so that it is destroyed after it; closing lines written late
    // still find a sink.
    LogProbe log;
    TCommCtrl ctrl;
    TRichEditCtrl *console = ctrl.CreatLogCtrl(&log.sink);
    QCOMPARE(console->DataHexAscType(), haAsc);
    QCOMPARE(console->MsgFontSize(), 12);
    QCOMPARE(console->HeadFilter(), TsetHeadType({htLineType, htWhois, htTime}));

    ctrl.setCommName(FPty->endA());
    ctrl.setBaudRate(115200);
    ctrl.setReadIntervalTimeout(50); // replaced by the baud rate's value at Open
    QVERIFY(ctrl.Open());
    QVERIFY(ctrl.OpenStatus());
    QCOMPARE(ctrl.ReadIntervalTimeout(), 100u);
    QCOMPARE(console->Whois(), FPty->endA());
    // The whole line is compared, trailing space included. The last number in the brackets is the
    // read interval, 100 ms for 115200 baud.
    QCOMPARE(log.messages(ltOk), QStringList{FPty->endA() + " (115200,None,_8,_1,100) Opend "});

    // Opening again restarts the port without a close line.
    ctrl.setBaudRate(9600);
    QVERIFY(ctrl.Open());
    // The interval is worked out afresh on each open, so 9600 baud now shows 148. Only the last
    // line is compared, because the first open's line is still in the probe.
    QCOMPARE(log.messages(ltOk).last(), FPty->endA() + " (9600,None,_8,_1,148) Opend ");

    QVERIFY(ctrl.Close());
    QVERIFY(!ctrl.OpenStatus());
    QCOMPARE(console->Whois(), QString());
    QCOMPARE(log.messages(ltOk).last(), "Serial port " + FPty->endA() + " closed");
    QVERIFY(log.messages(ltWarn).isEmpty());

    // A bare device name is looked for in /dev.
    ctrl.setCommName(FPty->endB().mid(int(qstrlen("/dev/"))));
    // For example "/dev/pts/3" is passed as "pts/3". The port was closed above, so this open
    // stands on its own.
    QVERIFY(ctrl.Open());
}

void TstCommCtrl::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing path") << "/dev/pts/no-such-pty";
    QTest::newRow("missing name") << "ttyNoSuchPort";
    QTest::newRow("empty") << "";
    // A marker that the test swaps for a real path, which is not known while the table is built.
    QTest::newRow("not a tty") << "<file>";
}

void TstCommCtrl::openFailure()
{
    QFETCH(QString, name);
    QTemporaryFile file;
    if (name == "<file>") {
        // The name exists only once the file is open, and the file stays until the test ends, so
        // the failure comes from its not being a terminal and not from a missing path.
        QVERIFY(file.open());
        name = file.fileName();
    }
    LogProbe log;
    TCommCtrl ctrl;
    ctrl.CreatLogCtrl(&log.sink);
    ctrl.setCommName(name);
    QVERIFY(!ctrl.Open());
    QVERIFY(!ctrl.OpenStatus());
    QCOMPARE(ctrl.LogCtrl()->Whois(), QString());
    QCOMPARE(log.messages(ltWarn), QStringList{name + " Open Failure "});
    // The reason is the system's text and varies, so only its presence is checked.
    QCOMPARE(log.messages(ltHint).size(), 1); // the reason
    QVERIFY(!log.messages(ltHint)[0].isEmpty());
    QVERIFY(log.messages(ltOk).isEmpty());
}

void TstCommCtrl::trafficRendering_data()
{
    QTest::addColumn<THexAscType>("hat");
    QTest::addColumn<QStringList>("lines");
    // Two digits and a space for each byte, the last one included.
    const QString hex = QStringLiteral("41 54 2B 58 00 59 ");
    const QString asc = QStringLiteral("AT+X\\x00Y"); // NUL shown as an escape
    QTest::newRow("hex") << haHex << QStringList{hex};
    QTest::newRow("asc") << haAsc << QStringList{asc};
    QTest::newRow("both, hex first") << haUnknow << QStringList{hex, asc};
}

void TstCommCtrl::trafficRendering()
{
    QFETCH(THexAscType, hat);
    QFETCH(QStringList, lines);
    // The length is given because a plain C string would end at the NUL and leave 4 bytes instead
    // of 6.
    const QByteArray bytes("AT+X\0Y", 6);
    QVERIFY(startPty());
    LogProbe log;
    TCommCtrl ctrl;
    // With haUnknow each burst makes two entries, hex and then text, so the checks below count by
    // lines.size() and not by one.
    ctrl.CreatLogCtrl(&log.sink)->setDataHexAscType(hat);
    std::vector<QByteArray> received;
    ctrl.setOnMyRcvData([&](TCommCtrl *ASender, const QByteArray &AData) {
        QCOMPARE(ASender, &ctrl);
        received.push_back(AData);
    });
    openCtrl(ctrl);
    auto peer = OpenPeer(FPty->endB());
    QVERIFY(peer);

    QVERIFY(ctrl.SendStr(bytes));
    QTRY_COMPARE(peer->bytesAvailable(), qint64(bytes.size()));
    QCOMPARE(peer->readAll(), bytes);
    QCOMPARE(log.messages(ltTx), lines);

    peer->write(bytes);
    QTRY_COMPARE(received.size(), size_t(1));
    QCOMPARE(received[0], bytes); // NUL bytes included
    QCOMPARE(log.messages(ltRxOk), lines);
    // A module's error reply is shown in the failure colour.
    peer->write("+ERR=-4\r\n\r\n");
    QTRY_COMPARE(log.messages(ltRxErr).size(), lines.size());

    // The console drops traffic while the stream switch is off; the data still arrives.
    ctrl.LogCtrl()->setShowStream(false);
    peer->write(bytes);
    QVERIFY(ctrl.SendStr(bytes));
    QTRY_COMPARE(received.size(), size_t(2));
    QCOMPARE(log.messages(ltRxOk).size(), lines.size());
    QCOMPARE(log.messages(ltTx).size(), lines.size());
}

void TstCommCtrl::errorReplyKind_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("error");
    QTest::newRow("error reply") << QByteArray("+ERR=-2\r\n\r\n") << true;
    QTest::newRow("lower case") << QByteArray("+err=-1") << true;
    QTest::newRow("without the plus") << QByteArray("ERR boom") << true;
    // The rows expect ERR to count only at the start of a line, in either case and with or without
    // the plus. So an echoed command ahead of it does not hide the error, while "+OK=ERR,1" stays
    // a normal reply.
    QTest::newRow("after an echoed command") << QByteArray("AT+X=1\r\n+ERR=-4\r\n") << true;
    QTest::newRow("OK reply") << QByteArray("+OK=ERR,1\r\n") << false;
    QTest::newRow("ERR inside a line") << QByteArray("+OK=x\r\nvalue ERR\r\n") << false;
    QTest::newRow("too short") << QByteArray("+ER") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TstCommCtrl::errorReplyKind()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, error);
    QCOMPARE(RxLineType(data), error ? ltRxErr : ltRxOk);
}

void TstCommCtrl::burstEndsAtGap()
{
    QVERIFY(startPty());
    TCommCtrl ctrl;
    std::vector<QByteArray> received;
    ctrl.setOnMyRcvData([&](TCommCtrl *, const QByteArray &AData) { received.push_back(AData); });
    openCtrl(ctrl);
    // Set after the open, which would otherwise put back 100 ms.
    ctrl.setReadIntervalTimeout(250); // wide, so a busy machine does not split the first burst
    auto peer = OpenPeer(FPty->endB());
    QVERIFY(peer);

    // Pieces well inside the time-out join; a pause longer than it starts a new burst.
    WriteLater(peer.get(), {{0, "+OK"}, {10, "=1,"}, {10, "2\r\n"}, {800, "tail\r\n"}});
    // The first three pieces arrive within about 20 ms and form one burst. The last comes 800 ms
    // later, well past the 250 ms interval, and must be a burst of its own.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(2), 5000);
    QCOMPARE(received[0], QByteArray("+OK=1,2\r\n"));
    QCOMPARE(received[1], QByteArray("tail\r\n"));
}

void TstCommCtrl::burstCutAt1024Bytes()
{
    QVERIFY(startPty());
    TCommCtrl ctrl;
    std::vector<QByteArray> received;
    ctrl.setOnMyRcvData([&](TCommCtrl *, const QByteArray &AData) { received.push_back(AData); });
    openCtrl(ctrl);
    auto peer = OpenPeer(FPty->endB());
    QVERIFY(peer);

    // Cut as 1024 + 1024 + 552. The letters repeat every 26 bytes and 1024 is not a multiple of
    // 26, so the second piece starts at "k" and swapped pieces would fail the final comparison.
    QByteArray bytes(2600, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 26);
    peer->write(bytes);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(3), 5000);
    QCOMPARE(received[0].size(), 1024);
    QCOMPARE(received[1].size(), 1024);
    QCOMPARE(received[2].size(), 2600 - 2048);
    QCOMPARE(received[0] + received[1] + received[2], bytes);
}

void TstCommCtrl::sendRefused_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("size");
    QTest::newRow("closed port") << false << 3;
    QTest::newRow("nothing to send") << true << 0;
    // One byte above the largest size that may be sent.
    QTest::newRow("over 65535 bytes") << true << 65536;
}

void TstCommCtrl::sendRefused()
{
    QFETCH(bool, open);
    QFETCH(int, size);
    QVERIFY(startPty());
    TCommCtrl ctrl;
    QVERIFY(!ctrl.SendPbuf("AT\r")); // no console: nothing logged, still refused
    LogProbe log;
    ctrl.CreatLogCtrl(&log.sink);
    if (open)
        openCtrl(ctrl);
    QVERIFY(!ctrl.SendPbuf(QByteArray(size, 'x')));
    // Exactly one warning: the refusal before the console existed left no trace, and opening the
    // port adds none.
    QCOMPARE(log.messages(ltWarn), QStringList{"Send failure !"});
    QVERIFY(log.messages(ltTx).isEmpty());
}

void TstCommCtrl::settingsApplyToOpenPort()
{
    QVERIFY(startPty());
    TCommCtrl ctrl;
    openCtrl(ctrl, 9600);
    // Kept across the reopening at the end, so the test also relies on the controller using one
    // QSerialPort object for its whole life.
    const QSerialPort *port = ctrl.Port();
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);

    // (Data bits cannot be shown: the kernel holds a pseudo-terminal at 8 data bits.)
    ctrl.setBaudRate(57600);
    ctrl.setStopBits(2);
    QCOMPARE(port->baudRate(), 57600);
    QCOMPARE(port->stopBits(), QSerialPort::TwoStop);

    // Hardware flow control at once. (A pseudo-terminal has no RTS line to look at, so that
    // the driver raises RTS cannot be seen here; the flow control setting can.)
    ctrl.setFcType(ftRtcCts);
    QCOMPARE(port->flowControl(), QSerialPort::HardwareControl);
    ctrl.setFcType(ftXonXoff); // configured like none
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
    // Hardware control is switched on first so that going to none is a visible change; from
    // XonXoff the setting would already read the same.
    ctrl.setFcType(ftRtcCts);
    ctrl.setFcType(ftNone);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);

    // Parity waits for the next open: the open port is not touched. (Whether it then applies
    // cannot be shown: the kernel refuses parity on a pseudo-terminal, so that open fails.)
    LogProbe log;
    ctrl.CreatLogCtrl(&log.sink);
    ctrl.setParity(2);
    // 2 stands for Even in the names table, yet the open port still reports no parity, and the
    // change gives no warning.
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QVERIFY(log.messages(ltWarn).isEmpty());

    // Reopening keeps what was set meanwhile.
    ctrl.setParity(0);
    // Parity went back to 0 just before, since the pseudo-terminal would refuse the open
    // otherwise. Flow control is set to hardware so that the reopened port has something other
    // than the default to keep.
    ctrl.setFcType(ftRtcCts);
    QVERIFY(ctrl.Open());
    // Not the 9600 given at the first open: the later setting wins.
    QCOMPARE(port->baudRate(), 57600);
    QCOMPARE(port->stopBits(), QSerialPort::TwoStop);
    QCOMPARE(port->flowControl(), QSerialPort::HardwareControl);
}

void TstCommCtrl::vanishingPortIsReportedOnce()
{
    QVERIFY(startPty());
    LogProbe log;
    TCommCtrl ctrl;
    ctrl.CreatLogCtrl(&log.sink);
    int received = 0;
    ctrl.setOnMyRcvData([&](TCommCtrl *, const QByteArray &) { ++received; });
    openCtrl(ctrl);

    FPty->kill();
    // The test never calls Close; the controller has to notice the loss by itself while the event
    // loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(!ctrl.OpenStatus(), 5000);
    // The loss, then the close it caused: both warnings, never a success line.
    const QStringList warnings = log.messages(ltWarn);
    QCOMPARE(warnings.size(), 2);
    // Only the start is compared, as the rest is the system's reason.
    QVERIFY2(warnings[0].startsWith(FPty->endA() + " lost: "), qPrintable(warnings[0]));
    QCOMPARE(warnings[1], "Serial port " + FPty->endA() + " closed");
    QVERIFY(!log.messages(ltOk).last().contains(" closed"));
    // The loss must not reach the receiver as an empty or partial burst.
    QCOMPARE(received, 0);

    QVERIFY(!ctrl.SendStr("AT+VER\r\n"));
    QCOMPARE(log.messages(ltWarn).last(), QStringLiteral("Send failure !"));
    // Two warnings from the loss and one from the refused send; a fourth would mean that the loss
    // was reported again.
    QCOMPARE(log.messages(ltWarn).size(), 3);
}

// Runs the tests with a core application: the port and the timers need an event loop, but no
// display is required.
QTEST_GUILESS_MAIN(TstCommCtrl)
#include "tst_commctrl.moc"
