// Import: reading files in any common encoding and sending their lines to simulated modules
// over real sockets on loopback.

#include "../transport/UdpRig.h"
#include "base/uPublic.h"
#include "base/uImportDecode.h"
#include "exchange/uImportPanel.h"
#include "exchange/uParamExport.h"
#include "base/uTextDecode.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "transport/uUdpSvr.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The codec is chosen by name because QStringConverter's encoding enum has no entry for code pages
// such as GBK or windows-1251.
QByteArray Encode(const char *AsCodec, const QString &AsText, bool AbBom)
{
    QStringEncoder enc(AsCodec,
                       AbBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return enc.encode(AsText);
}

// Three characters outside ASCII make a wrong decoding visible, and the plain second line shows
// that line ends survive. On the network test the first line is the one that cannot be sent.
const QString CChinese = QStringLiteral("AT+WSSSID=办公室\r\nAT+Z\r\n");

// What each simulated module received, from its traffic log: module address -> texts.
QMap<QString, QStringList> Received(const QString &AsLog)
{
    // MultilineOption lets $ match at the end of every log line; without it only the end of the
    // log would count. The greedy (.*) runs to the last quote of the line, so quotes inside a text
    // are kept.
    static const QRegularExpression line(QStringLiteral("-> (127\\.0\\.0\\.\\d+):\\d+ \"(.*)\"$"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QStringList> texts;
    for (auto it = line.globalMatch(AsLog); it.hasNext();) {
        const auto m = it.next();
        // Search texts reach the modules as well; leaving them out keeps only what the import
        // sent.
        if (!m.captured(2).startsWith(QLatin1String("VANTA-FIND")))
            texts[m.captured(1)] << m.captured(2);
    }
    return texts;
}

// The module log's escaping of what we put on the wire.
QString Escaped(const QString &AsLine)
{
    QString out;
    // Goes over the wire bytes, with the CR LF that ends each sent line. "AT+Z" becomes AT+Z\r\n
    // with visible backslashes, eight characters in all.
    for (const char ch : TUdpSvr::StrToWire(AsLine + QStringLiteral("\r\n")))
        out += ch == '\r'   ? QStringLiteral("\\r")
               : ch == '\n' ? QStringLiteral("\\n")
                            : QString(QLatin1Char(ch));
    return out;
}

} // namespace

// The decoding tests call the functions directly; the others drive a TImportPanel whose send and
// wait callbacks are replaced. The send callback returns how many modules a line reached and the
// wait callback returns false to end the run, and the panel's counts and summary follow from these
// two values.
class TstParamImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detectsEncoding_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Code page handed to DecodeText for bytes that are not Unicode. It stays empty in the
        // Unicode rows, so those must be recognised from the bytes alone.
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-16LE with mark")
            << Encode("UTF-16LE", CChinese, true) << QByteArray() << CChinese;
        QTest::newRow("UTF-16BE with mark")
            << Encode("UTF-16BE", CChinese, true) << QByteArray() << CChinese;
        // Nothing announces the byte order here; it has to be found from the content.
        QTest::newRow("UTF-16LE without mark")
            << Encode("UTF-16LE", CChinese, false) << QByteArray() << CChinese;
        QTest::newRow("UTF-8 with mark")
            << Encode("UTF-8", CChinese, true) << QByteArray() << CChinese;
        QTest::newRow("UTF-8 without mark")
            << Encode("UTF-8", CChinese, false) << QByteArray() << CChinese;
        QTest::newRow("GBK") << Encode("GBK", CChinese, false) << QByteArray("GBK") << CChinese;
        QTest::newRow("windows-1251")
            << Encode("windows-1251", QStringLiteral("AT+N=Привет"), false)
            << QByteArray("windows-1251") << QStringLiteral("AT+N=Привет");
        // No bytes give an empty text, even with a code page set.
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
        QTest::newRow("ended") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("last line open") << "a\r\nb" << QStringList{"a", "b"};
        // A line end closes a line and does not open another: two of them give "a" and one empty
        // line, not three lines.
        QTest::newRow("empty last line") << "a\r\n\r\n" << QStringList{"a", ""};
        QTest::newRow("LF only") << "a\nb\n" << QStringList{"a", "b"};
        // An empty file has no lines at all, rather than one empty line.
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
        QTest::addColumn<int>("refused"); // lines the network wire cannot carry: never sent
        const QString ascii = QStringLiteral("AT+WMODE=STA\r\nAT+WSSSID=office\r\nAT+Z\r\n");
        const QStringList asciiLines{"AT+WMODE=STA", "AT+WSSSID=office", "AT+Z"};
        QTest::newRow("UTF-16 with mark, as exported")
            << Encode("UTF-16LE", ascii, true) << asciiLines << 0;
        QTest::newRow("UTF-8 with mark") << Encode("UTF-8", ascii, true) << asciiLines << 0;
        QTest::newRow("UTF-8") << Encode("UTF-8", ascii, false) << asciiLines << 0;
        // The file is decoded correctly and the editor shows the Chinese line, but the network
        // wire cannot carry it, so one line counts as refused.
        QTest::newRow("GBK") << Encode("GBK", CChinese, false)
                             << QStringList{"AT+WSSSID=办公室", "AT+Z"} << 1;
    }
    void linesReachEverySelectedModuleInOrder()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QFETCH(int, refused);
        const quint16 port = FreeUdpPort();
        ModsimProcess sim;
        // Two modules are simulated. The verbose traffic log, read through sim.errors(), is what
        // Received() takes apart later.
        QVERIFY2(
            sim.start({QStringLiteral("--port"), QString::number(port), QStringLiteral("--count"),
                       QStringLiteral("2"), QStringLiteral("--verbose")}),
            qPrintable(sim.errors()));
        TUdpRig rig(port, 3600000, 0);
        rig.Trx.Search();
        // Devices appear as their replies come in, so both must be listed before GetItem(0) and
        // GetItem(1) are used.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Trx.Devices().Count(), 2, 5000);
        for (int i = 0; i < 2; ++i)
            rig.Trx.Devices().GetItem(i)->setDbChecked(true);

        QStringList calls; // sends and waits, in the order they happened
        TImportPanel panel(
            [&](const QString &AsText) {
                calls << QStringLiteral("send");
                // A refused line is still handed to SendStrToDevs, so the wire check below also
                // proves that nothing of it goes out. Returning 0 makes the panel count it as
                // failed.
                const bool bRefused = !rig.Trx.UnsendableIn(AsText).isEmpty();
                rig.Trx.SendStrToDevs(AsText);
                return bRefused ? 0 : rig.Trx.Devices().SelectedCount();
            },
            [&](int AiMs) {
                // Records the interval the panel asked for but waits only 20 ms, which keeps the
                // test short.
                calls << QStringLiteral("wait %1").arg(AiMs);
                return DelayMs(20);
            });
        panel.LegacyCodePage = [] { return QByteArray("GBK"); };
        // An unusual value, so that "wait 1234" in the calls can only come from this setting.
        panel.IntervalMs = [] { return 1234; };
        const QString path = FDir.filePath(QStringLiteral("import.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // Setting the path starts reading the file in the background, so the editor's lines are
        // polled for.
        panel.cxComboBoxImport->setEditText(path);
        QTRY_COMPARE(panel.EditorLines(), lines);
        // An empty last line typed in the editor goes out as CR LF alone.
        panel.cxRichEditImport->setPlainText(panel.cxRichEditImport->toPlainText() +
                                             QLatin1Char('\n'));
        // The expected list follows the empty line just added to the editor.
        lines << QString();

        // The run is over when this returns, so the calls can be compared at once.
        QVERIFY(panel.LoadFile());
        QStringList expectedCalls;
        // Every line is followed by a wait, including a refused line and the last one: four lines
        // make eight calls.
        for (int i = 0; i < lines.size(); ++i)
            expectedCalls << QStringLiteral("send") << QStringLiteral("wait 1234");
        QCOMPARE(calls, expectedCalls);
        // An ASCII file has 3 + 1 = 4 lines and none refused: "4 lines sent to 2 modules, 0
        // failed". The GBK file has 2 + 1 = 3 with one refused: "2 lines sent to 2 modules, 1
        // failed".
        QCOMPARE(panel.cxLabelImportProgress->text(),
                 QStringLiteral("%1 lines sent to 2 modules, %2 failed")
                     .arg(lines.size() - refused)
                     .arg(refused));

        // What each module should have logged: the sendable lines in order, ending with the bare
        // CR LF of the empty line.
        QStringList wire;
        for (const QString &line : lines)
            if (rig.Trx.UnsendableIn(line).isEmpty())
                wire << Escaped(line);
        QString log;
        // The log comes from another process with a delay, so it is fetched anew on each poll. The
        // test is >= rather than ==, so surplus lines end the wait and then show up in the
        // comparison below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log = sim.errors(), Received(log).value("127.0.0.3").size() >= wire.size()), 5000);
        const auto received = Received(log);
        QCOMPARE(received.value(QStringLiteral("127.0.0.2")), wire);
        QCOMPARE(received.value(QStringLiteral("127.0.0.3")), wire);
    }

    void oneRunAtATimeAndStop()
    {
        QStringList sent;
        // The send callback needs the panel, which does not exist yet when the callback is
        // written; the pointer is filled in before the run starts.
        TImportPanel *panelRef = nullptr;
        // Starts as true, so a false afterwards proves that the inner LoadFile() ran and was
        // turned down.
        bool second = true;
        TImportPanel panel(
            [&](const QString &AsText) {
                sent << AsText;
                // Queued during the first send, the timer fires while the run waits after that
                // line. A second start and the stop therefore both arrive in the middle of the
                // run.
                if (sent.size() == 1)
                    QTimer::singleShot(0, [&] {
                        second = panelRef->LoadFile();
                        panelRef->ActionStopImport->trigger();
                    });
                return 1;
            },
            [](int) { return DelayMs(30); });
        panelRef = &panel;
        panel.cxRichEditImport->setPlainText(QStringLiteral("a\nb\nc\nd\ne"));
        QSignalSpy finished(&panel.Runner(), &TImportRunner::Finished);
        // Returns true although the run was stopped: it reports that the run started, not that it
        // reached the end.
        QVERIFY(panel.LoadFile());
        QVERIFY(!second);
        // Of five lines only the first went out, and the callback received it with its CR LF.
        QCOMPARE(sent, QStringList{QStringLiteral("a\r\n")});
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(panel.cxLabelImportProgress->text(),
                 QStringLiteral("stopped at line 1 of 5: 1 lines sent to 1 modules, 0 failed"));
        // The buttons are back in their idle state: a new run can start and there is nothing to
        // stop.
        QVERIFY(panel.ActionLoadFile->isEnabled());
        QVERIFY(!panel.ActionStopImport->isEnabled());
    }

    // The end of a run tells what really happened: lines nobody got count as failed, a wait cut
    // short by the application quitting stops the run, and nothing starts without a receiver.
    void endsWithTrueCounts_data()
    {
        QTest::addColumn<QList<int>>("reached"); // modules each line reaches
        QTest::addColumn<int>("quitAfter");      // the wait after this line reports a quit
        QTest::addColumn<int>("receivers");      // what the check before the start sees
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("ok");
        QTest::newRow("all sent") << QList<int>{2, 2, 2} << 0 << 2 << 3
                                  << "3 lines sent to 2 modules, 0 failed" << true;
        // The first line reaches two modules and counts as sent; the two that reach nobody count
        // as failed. The module number still comes from the line that got through.
        QTest::newRow("transport gone midway")
            << QList<int>{2, 0, 0} << 0 << 2 << 3 << "1 lines sent to 2 modules, 2 failed" << false;
        // Lines reaching 1, 3 and 2 modules are summed up as the range 1-3.
        QTest::newRow("selection changed") << QList<int>{1, 3, 2} << 0 << 1 << 3
                                           << "3 lines sent to 1-3 modules, 0 failed" << true;
        QTest::newRow("application quits")
            << QList<int>{2, 2, 2} << 2 << 2 << 2
            << "stopped at line 2 of 3: 2 lines sent to 2 modules, 0 failed" << false;
        // With no receivers the run does not start: no sends, and the message takes the place of a
        // summary.
        QTest::newRow("nobody selected")
            << QList<int>{2, 2, 2} << 0 << 0 << 0
            << "Only send instruction to the selected devices,but none is selected now" << false;
    }
    void endsWithTrueCounts()
    {
        QFETCH(QList<int>, reached);
        QFETCH(int, quitAfter);
        QFETCH(int, receivers);
        QFETCH(int, sends);
        QFETCH(QString, summary);
        QFETCH(bool, ok);
        int sent = 0;
        // sent is raised during the send, so it is already 1 at the first wait. A quitAfter of 0
        // therefore never matches, and 2 ends the run after the second line.
        TImportPanel panel([&](const QString &) { return reached.at(sent++); },
                           [&](int) { return sent != quitAfter; });
        panel.SelectedCount = [&] { return receivers; };
        QStringList reports;
        panel.Report = [&](const QString &AsText, bool AbOk) {
            reports << (AbOk ? QStringLiteral("ok: ") : QStringLiteral("warn: ")) + AsText;
        };
        panel.cxRichEditImport->setPlainText(QStringLiteral("AT+A\nAT+B\nAT+C"));
        // Only a missing receiver makes the start fail; failed lines or a quit midway still return
        // true.
        QCOMPARE(panel.LoadFile(), receivers > 0);
        QCOMPARE(sent, sends);
        QCOMPARE(panel.cxLabelImportProgress->text(), summary);
        // Exactly one report is expected per run. The "Import: " prefix belongs to summaries of
        // runs that started, not to the message that nobody is selected.
        QCOMPARE(reports,
                 QStringList{(ok ? QStringLiteral("ok: ") : QStringLiteral("warn: ")) +
                             (receivers > 0 ? QStringLiteral("Import: ") : QString()) + summary});
    }

    // Bytes of an unmarked file: the code page is the one that reads them cleanly, whatever the
    // interface language; what is not text is refused with where it went wrong.
    void decodesImportFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        // Code page of the interface language, passed as the second argument. Several rows give
        // one that does not match the data.
        QTest::addColumn<QByteArray>("interface");
        QTest::addColumn<QString>("text");  // expected text, or
        QTest::addColumn<QString>("error"); // the start of the refusal
        const QString chinese = QStringLiteral("AT+WSSSID=办公室，二楼\r\nAT+MID=中文\r\n");
        QTest::newRow("GBK, English interface")
            << Encode("GBK", chinese, false) << QByteArray("windows-1252") << chinese << "";
        QTest::newRow("GBK, Chinese interface")
            << Encode("GBK", chinese, false) << QByteArray("GBK") << chinese << "";
        const QString japanese = QStringLiteral("AT+MID=ネットワーク機器\r\n");
        QTest::newRow("Shift_JIS, English interface")
            << Encode("Shift_JIS", japanese, false) << QByteArray("windows-1252") << japanese << "";
        const QString german = QStringLiteral("AT+MID=Größe Müller Café\r\n");
        QTest::newRow("windows-1252, English interface")
            << Encode("windows-1252", german, false) << QByteArray("windows-1252") << german << "";
        // The reverse of the first row: a Chinese interface must not turn Western bytes into
        // Chinese characters.
        QTest::newRow("windows-1252, Chinese interface")
            << Encode("windows-1252", german, false) << QByteArray("GBK") << german << "";
        const QString russian = QStringLiteral("AT+MID=Привет\r\n");
        QTest::newRow("windows-1251, Russian interface")
            << Encode("windows-1251", russian, false) << QByteArray("windows-1251") << russian
            << "";
        const QString korean = QStringLiteral("AT+MID=사무실\r\n");
        QTest::newRow("EUC-KR, Korean interface")
            << Encode("EUC-KR", korean, false) << QByteArray("EUC-KR") << korean << "";
        QTest::newRow("tab kept") << QByteArray("AT+A=1\t2\r\n") << QByteArray("windows-1252")
                                  << QStringLiteral("AT+A=1\t2\r\n") << "";
        QTest::newRow("NUL in UTF-8")
            << QByteArray("AT+A\r\nAT+B\0C\r\n", 14) << QByteArray("windows-1252") << ""
            << "not a text file: control character 0x00 at line 2";
        QTest::newRow("escape") << QByteArray("AT+A\x1b[0m\r\n") << QByteArray("windows-1252") << ""
                                << "not a text file: control character 0x1b at line 1";
        // The zero is a character here, not the high byte of an ASCII letter, which is also zero
        // in UTF-16. Only the former may be refused.
        QTest::newRow("NUL in marked UTF-16")
            << Encode("UTF-16LE", QStringLiteral("AT+A\r\nB") + QChar(0) + QStringLiteral("C"),
                      true)
            << QByteArray("GBK") << ""
            << "not a text file: control character 0x00 at line 2";
        // The literal is split after \x7f because the E that follows would be read as another hex
        // digit.
        QTest::newRow("executable")
            << QByteArray("\x7f"
                          "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00"
                          "\x3e\x00\x01\x00\x00\x00\x10\x6b\x00\x00",
                          28)
            << QByteArray("windows-1252") << ""
            << "not a text file: control character";
        // The odd number of bytes matters: in a double-byte code page such as GBK the first two
        // can form a character, but the third would need the CR as its second half, which is not
        // valid.
        QTest::newRow("undecodable bytes")
            << QByteArray("AT+A=\x81\x81\x81\r\n") << QByteArray("windows-1252") << ""
            << "not a text file:";
    }
    void decodesImportFiles()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, interface);
        QFETCH(QString, text);
        QFETCH(QString, error);
        const TImportText got = DecodeImportBytes(data, interface);
        // A refused file gives no partial text: the rows with an error expect an empty string
        // here.
        QCOMPARE(got.sText, text);
        // Every string starts with an empty one, so a row without an expected error has to check
        // for an empty sError separately. Otherwise only the beginning is compared, which lets a
        // row leave out the position.
        QVERIFY2(error.isEmpty() ? got.sError.isEmpty() : got.sError.startsWith(error),
                 qPrintable(got.sError));
    }

    // A file is read off the window's thread; a large one only after a yes, a binary one not at
    // all, and neither leaves the editor changed.
    void readsFilesInTheBackground()
    {
        TImportPanel panel([](const QString &) { return 1; });
        QStringList questions, errors;
        bool answer = false;
        panel.AskYesNo = [&](const QString &AsQ) {
            questions << AsQ;
            return answer;
        };
        panel.ShowError = [&](const QString &AsE) { errors << AsE; };
        panel.LegacyCodePage = [] { return QByteArray("windows-1252"); };
        // Marker text: as long as it is there, no file has replaced the editor's content.
        panel.cxRichEditImport->setPlainText(QStringLiteral("kept"));

        const QString big = FDir.filePath(QStringLiteral("big.txt"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray line("AT+MID=line\r\n");
        // 1572864 / 13 bytes per line gives 120989 whole lines, or 1572857 bytes, which the
        // question shows as 1.5 MB.
        const int bigLines = 3 * (1 << 19) / line.size(); // 1.5 MB
        for (int i = 0; i < bigLines; ++i)
            f.write(line);
        f.close();
        panel.cxComboBoxImport->setEditText(big);
        // The question comes before any reading starts, so it is there as soon as the path is set.
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains(QLatin1String("1.5 MB")),
                 qPrintable(questions.first()));
        QVERIFY(!panel.IsLoading());
        QCOMPARE(panel.EditorLines(), QStringList{QStringLiteral("kept")});

        answer = true;
        QSignalSpy progress(&panel.Reader(), &TImportFileReader::Progress);
        // Cleared first because setting the same path again would not be a change and would start
        // nothing.
        panel.cxComboBoxImport->setEditText(QString());
        panel.cxComboBoxImport->setEditText(big);
        // Checked without returning to the event loop, so the load cannot have finished yet.
        QVERIFY(!panel.ActionLoadFile->isEnabled()); // not while the file is on its way
        QTRY_VERIFY_WITH_TIMEOUT(!panel.IsLoading(), 60000);
        // At least two reports show that the file is read in pieces; the last one must equal the
        // full file size.
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.last().at(0).toLongLong(), QFileInfo(big).size());
        QCOMPARE(panel.EditorLines().size(), bigLines);
        QVERIFY(panel.ActionLoadFile->isEnabled());

        const QString binary = FDir.filePath(QStringLiteral("binary.txt"));
        QFile b(binary);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(QByteArray("AT+A\r\n\x01\x02\x00\xff", 10));
        b.close();
        panel.cxRichEditImport->setPlainText(QStringLiteral("kept"));
        panel.cxComboBoxImport->setEditText(binary);
        // The refusal comes from the background read, so it has to be waited for.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(binary) && errors.first().contains("line 2"),
                 qPrintable(errors.first()));
        QCOMPARE(panel.EditorLines(), QStringList{QStringLiteral("kept")});
        QVERIFY(panel.ActionLoadFile->isEnabled());
    }

private:
    // Shared by the slots that write files; each network row overwrites import.txt with its own
    // bytes.
    QTemporaryDir FDir;
};

// Provides the QApplication and the event loop support that the panels, timers and sockets rely
// on.
QTEST_MAIN(TstParamImport)
#include "tst_paramimport.moc"
