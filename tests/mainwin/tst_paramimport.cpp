// Import: reading files in any common encoding and sending their lines to simulated modules
// over real sockets on loopback.

#include "../transport/UdpRig.h"
#include "base/uPublic.h"
#include "mainwin/uImportPanel.h"
#include "mainwin/uParamExport.h"
#include "mainwin/uTextDecode.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "transport/uUdpSvr.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// GBK and windows-1251 are not among the encodings built into QStringConverter. They are looked up
// by name, so their rows need a Qt with ICU support.
QByteArray Encode(const char *AsCodec, const QString &AsText, bool AbBom)
{
    QStringEncoder enc(AsCodec,
                       AbBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(AsText);
}

// In GBK the first Chinese character is B0 EC, and B0 cannot start a UTF-8 sequence, so the GBK
// rows cannot pass by being read as UTF-8.
const QString CChinese = QStringLiteral("AT+WSSSID=办公室\r\nAT+Z\r\n");

// What each simulated module received, from its traffic log: module address -> texts.
QMap<QString, QStringList> Received(const QString &AsLog)
{
    // With MultilineOption the $ matches at the end of each log line, so one pass covers the whole
    // log. The greedy group runs to the last quote on the line and so keeps quotes inside a text.
    static const QRegularExpression line(QStringLiteral("-> (127\\.0\\.0\\.\\d+):\\d+ \"(.*)\"$"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QStringList> texts;
    for (auto it = line.globalMatch(AsLog); it.hasNext();) {
        const auto m = it.next();
        // Search texts stand in the same log; without this filter they would count as imported
        // lines.
        if (!m.captured(2).startsWith(QLatin1String("VANTA-FIND")))
            texts[m.captured(1)] << m.captured(2);
    }
    return texts;
}

// The module log's escaping of what we put on the wire.
QString Escaped(const QString &AsLine)
{
    QString out;
    // Walks the wire bytes, not the characters: a Chinese character may become several bytes, and
    // each is mapped to the Latin-1 character of the same value.
    for (const char ch : TUdpSvr::StrToWire(AsLine + QStringLiteral("\r\n")))
        out += ch == '\r'   ? QStringLiteral("\\r")
               : ch == '\n' ? QStringLiteral("\\n")
                            : QString(QLatin1Char(ch));
    return out;
}

} // namespace

class TstParamImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detectsEncoding_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Where this is empty, the encoding has to be found from the data alone.
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-16LE with mark")
            << Encode("UTF-16LE", CChinese, true) << QByteArray() << CChinese;
        QTest::newRow("UTF-16BE with mark")
            << Encode("UTF-16BE", CChinese, true) << QByteArray() << CChinese;
        // With neither mark nor code page, only the byte pattern can tell, such as 41 00 for the A
        // of AT.
        QTest::newRow("UTF-16LE without mark")
            << Encode("UTF-16LE", CChinese, false) << QByteArray() << CChinese;
        QTest::newRow("UTF-8 with mark")
            << Encode("UTF-8", CChinese, true) << QByteArray() << CChinese;
        QTest::newRow("UTF-8 without mark")
            << Encode("UTF-8", CChinese, false) << QByteArray() << CChinese;
        QTest::newRow("GBK") << Encode("GBK", CChinese, false) << QByteArray("GBK") << CChinese;
        // A second code page shows that the legacy argument is really used and GBK is not assumed.
        QTest::newRow("windows-1251")
            << Encode("windows-1251", QStringLiteral("AT+N=Привет"), false)
            << QByteArray("windows-1251") << QStringLiteral("AT+N=Привет");
        QTest::newRow("empty") << QByteArray() << QByteArray("GBK") << QString();
    }
    void detectsEncoding()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, legacy);
        QFETCH(QString, text);
        QCOMPARE(DecodeText(data, legacy), text);
    }

    void fileLinesAsTheEditorHoldsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        // A line end closes a line and does not open another, so this is two lines, not three.
        QTest::newRow("ended") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("last line open") << "a\r\nb" << QStringList{"a", "b"};
        // The second CR LF closes a line without text, and that line counts.
        QTest::newRow("empty last line") << "a\r\n\r\n" << QStringList{"a", ""};
        QTest::newRow("LF only") << "a\nb\n" << QStringList{"a", "b"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void fileLinesAsTheEditorHoldsThem()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(TextToLines(text), lines);
    }

    void linesReachEverySelectedModuleInOrder_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        const QString ascii = QStringLiteral("AT+WMODE=STA\r\nAT+WSSSID=office\r\nAT+Z\r\n");
        const QStringList asciiLines{"AT+WMODE=STA", "AT+WSSSID=office", "AT+Z"};
        QTest::newRow("UTF-16 with mark, as exported")
            << Encode("UTF-16LE", ascii, true) << asciiLines;
        QTest::newRow("UTF-8 with mark") << Encode("UTF-8", ascii, true) << asciiLines;
        QTest::newRow("UTF-8") << Encode("UTF-8", ascii, false) << asciiLines;
        QTest::newRow("GBK") << Encode("GBK", CChinese, false)
                             << QStringList{"AT+WSSSID=办公室", "AT+Z"};
    }
    // Takes the whole path: the file fills the editor, LoadFile passes line after line to the send
    // callback, the rig sends to the checked modules, and the simulator's error output shows what
    // arrived.
    void linesReachEverySelectedModuleInOrder()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        const quint16 port = FreeUdpPort();
        ModsimProcess sim;
        QVERIFY2(
            sim.start({QStringLiteral("--port"), QString::number(port), QStringLiteral("--count"),
                       QStringLiteral("2"), QStringLiteral("--verbose")}),
            qPrintable(sim.errors()));
        TUdpRig rig(port, 3600000, 0);
        rig.Trx.Search();
        // Both modules must have answered before GetItem(0) and GetItem(1) are used below.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Trx.Devices().Count(), 2, 5000);
        for (int i = 0; i < 2; ++i)
            rig.Trx.Devices().GetItem(i)->setDbChecked(true);

        QStringList calls; // sends and waits, in the order they happened
        TImportPanel panel(
            [&](const QString &AsText) {
                calls << QStringLiteral("send");
                rig.Trx.SendStrToDevs(AsText);
            },
            [&](int AiMs) {
                // Notes the interval asked for but pauses just 20 ms; four lines at 1234 ms would
                // take about five seconds.
                calls << QStringLiteral("wait %1").arg(AiMs);
                DelayMs(20);
            });
        // Set before the path is entered, because the GBK row cannot be decoded without it.
        panel.LegacyCodePage = [] { return QByteArray("GBK"); };
        panel.IntervalMs = [] { return 1234; };
        const QString path = FDir.filePath(QStringLiteral("import.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // Entering the path is enough to fill the editor, as the next check shows, so the file has
        // to be written and closed by now.
        panel.cxComboBoxImport->setEditText(path);
        QCOMPARE(panel.EditorLines(), lines);
        // An empty last line typed in the editor goes out as CR LF alone.
        panel.cxRichEditImport->setPlainText(panel.cxRichEditImport->toPlainText() +
                                             QLatin1Char('\n'));
        // In the editor a trailing newline does open a line, unlike in a file, so one more empty
        // line is expected.
        lines << QString();

        // Returns when the run is over, so the recorded calls can be compared straight away.
        QVERIFY(panel.LoadFile());
        QStringList expectedCalls;
        for (int i = 0; i < lines.size(); ++i)
            expectedCalls << QStringLiteral("send") << QStringLiteral("wait 1234");
        // A wait follows the last line too: four lines give eight entries.
        QCOMPARE(calls, expectedCalls);
        QCOMPARE(panel.cxLabelImportProgress->text(),
                 QStringLiteral("line %1 of %1").arg(lines.size()));

        QStringList wire;
        for (const QString &line : lines)
            wire << Escaped(line);
        QString log;
        // The comma expression fetches the output anew at each poll. With >= a surplus text ends
        // the wait and then fails the exact compare below, instead of running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log = sim.errors(), Received(log).value("127.0.0.3").size() >= lines.size()), 5000);
        const auto received = Received(log);
        QCOMPARE(received.value(QStringLiteral("127.0.0.2")), wire);
        QCOMPARE(received.value(QStringLiteral("127.0.0.3")), wire);
    }

    // The first send queues a timer that fires while the run is in its wait. From there a second
    // LoadFile must be refused and the stop action must end the run before "b" goes out.
    void oneRunAtATimeAndStop()
    {
        QStringList sent;
        TImportPanel *panelRef = nullptr;
        // Starts as true, so the test also fails if the timer callback never runs.
        bool second = true;
        TImportPanel panel(
            [&](const QString &AsText) {
                sent << AsText;
                if (sent.size() == 1)
                    QTimer::singleShot(0, [&] {
                        second = panelRef->LoadFile();
                        panelRef->ActionStopImport->trigger();
                    });
            },
            [](int) { DelayMs(30); });
        // Must be set before LoadFile, since the timer callback reaches the panel through this
        // pointer.
        panelRef = &panel;
        panel.cxRichEditImport->setPlainText(QStringLiteral("a\nb\nc\nd\ne"));
        QSignalSpy finished(&panel.Runner(), &TImportRunner::Finished);
        QVERIFY(panel.LoadFile());
        QVERIFY(!second);
        QCOMPARE(sent, QStringList{QStringLiteral("a\r\n")});
        QCOMPARE(finished.size(), 1);
        // Finished carries true for this run, which was stopped early.
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(panel.cxLabelImportProgress->text(), QStringLiteral("line 1 of 5"));
        QVERIFY(panel.ActionLoadFile->isEnabled());
        QVERIFY(!panel.ActionStopImport->isEnabled());
    }

private:
    // Every row writes the same import.txt here; WriteOnly truncates it, so nothing of the
    // previous row is left.
    QTemporaryDir FDir;
};

// The panel is made of widgets, so a full QApplication is needed.
QTEST_MAIN(TstParamImport)
#include "tst_paramimport.moc"
