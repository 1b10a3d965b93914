// Several consoles on one sink: order, threads, the timed flush and the line bound.

#include "log/uRichEditCtrl.h"
#include "tests/support/LogProbe.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <memory>

// Drives TRichEditCtrl consoles that post entries to a shared TLogSink and compares the sink's
// QTextDocument with what was posted. Entries wait in a queue and reach the document by a Flush
// call, by the sink's timer once the event loop runs, or when the sink is destroyed. The tests
// cover order within and across threads, the two ways old lines are dropped, the tap, and the
// lifetimes of sink, document and console.
class TstLogSink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void consolesShareOneOrder();
    void otherThreadEntriesArriveIntactAndInOrder();
    void timerFlushesAndSignals();
    void boundDropsOldestLines();
    void clearedBeyondTheLineLimit();
    void tapMirrorsEntries();
    void writesIntoGivenDocument();
    void consoleOutlivingItsSinkWritesNothing();
};

void TstLogSink::consolesShareOneOrder()
{
    TLogSink sink;
    TRichEditCtrl main(&sink, QStringLiteral("main"));
    TRichEditCtrl trx(&sink, QStringLiteral("trx"));
    // With the origin as the only head field no time gets into the text, so the expected lines can
    // be fixed strings.
    for (TRichEditCtrl *log : {&main, &trx})
        log->setHeadFilter(TsetHeadType{htWhois});
    main.AddHint(QStringLiteral("1"));
    trx.AddTx(QStringLiteral("2"));
    main.AddOk(QStringLiteral("3"));
    trx.AddRxOk(QStringLiteral("4"));
    const QStringList expected{QStringLiteral(">[main]"), QStringLiteral("1"),
                               QStringLiteral(">[trx]"),  QStringLiteral("2"),
                               QStringLiteral(">[main]"), QStringLiteral("3"),
                               QStringLiteral(">[trx]"),  QStringLiteral("4")};
    QCOMPARE(LogProbe::documentLines(sink), expected);
    // Head lines count too: four entries of two lines each make 8.
    QCOMPARE(sink.LineCount(), 8);
}

// How the two threads interleave is not predictable, so only the order within each console is
// checked, along with each head staying next to its own message.
void TstLogSink::otherThreadEntriesArriveIntactAndInOrder()
{
    constexpr int CCount = 2000;
    TLogSink sink;
    TRichEditCtrl ui(&sink, QStringLiteral("ui"));
    TRichEditCtrl server(&sink, QStringLiteral("srv"));
    for (TRichEditCtrl *log : {&ui, &server})
        log->setHeadFilter(TsetHeadType{htWhois});

    std::unique_ptr<QThread> writer(QThread::create([&server] {
        for (int i = 0; i < CCount; ++i)
            server.AddHint(QString::number(i));
    }));
    writer->start();
    for (int i = 0; i < CCount; ++i) {
        ui.AddHint(QString::number(i));
        if (i % 100 == 0)
            sink.Flush(); // flushes interleave with the other thread's posts
    }
    // The writer must be done before the document is read, or entries still to be posted would be
    // missing from the count.
    QVERIFY(writer->wait(30000));

    const QStringList lines = LogProbe::documentLines(sink);
    // Two consoles with 2000 entries of two lines each give 8000 lines. The even count also makes
    // the lines[i + 1] below valid.
    QCOMPARE(lines.size(), 4 * CCount);
    int next[2] = {0, 0};
    for (int i = 0; i < lines.size(); i += 2) {
        const int who = lines[i] == QLatin1String(">[ui]") ? 0 : 1;
        QVERIFY2(who == 0 || lines[i] == QLatin1String(">[srv]"), qPrintable(lines[i]));
        // Each console has its own counter, so a lost, doubled or swapped entry shows up as a
        // wrong number at the place where it happened.
        QCOMPARE(lines[i + 1], QString::number(next[who]++));
    }
    QCOMPARE(next[0], CCount);
    QCOMPARE(next[1], CCount);
}

void TstLogSink::timerFlushesAndSignals()
{
    TLogSink sink;
    TRichEditCtrl log(&sink);
    QSignalSpy appended(&sink, &TLogSink::linesAppended);
    log.AddHint(QStringLiteral("from the event loop"));
    QCOMPARE(sink.Document()->toPlainText(), QString()); // queued, not written yet
    // Waiting on the spy runs the event loop, which the flush timer needs in order to fire.
    QVERIFY(appended.wait(5000));
    QCOMPARE(appended.count(), 1);
    // Only the end is compared, because the default head with its changing time comes first.
    QVERIFY(sink.Document()->toPlainText().endsWith(QLatin1String("from the event loop")));

    // A post from another thread starts the flush timer on the sink's thread.
    std::unique_ptr<QThread> writer(QThread::create([&log] { log.AddWarn(QStringLiteral("x")); }));
    writer->start();
    // This wait blocks without running the event loop, so the signal for the new entry can arrive
    // only in the spy's wait that follows.
    QVERIFY(writer->wait(5000));
    QVERIFY(appended.wait(5000));
    QVERIFY(sink.Document()->toPlainText().endsWith(QLatin1String("\nx")));
}

void TstLogSink::boundDropsOldestLines()
{
    TLogSink sink;
    sink.setMaxLines(100);
    TRichEditCtrl log(&sink);
    // Without heads one entry is one line, so the numbers below count both.
    log.setHeadFilter(TsetHeadType{htNull});
    // Some flushed one by one, then one batch larger than the bound.
    constexpr int CTotal = 1000;
    for (int i = 0; i < 250; ++i) {
        log.AddHint(QString::number(i));
        sink.Flush();
        // The sink may run up to ten lines over its bound of 100 before it trims.
        QVERIFY(sink.Document()->blockCount() <= 110);
    }
    for (int i = 250; i < CTotal; ++i)
        log.AddHint(QString::number(i));
    const QStringList lines = LogProbe::documentLines(sink);
    // The exact size depends on when the last trim ran. With 105 lines, for example, the first
    // must be 1000 - 105 = 895 and the last 999.
    QVERIFY2(lines.size() >= 100 && lines.size() <= 110, qPrintable(QString::number(lines.size())));
    // The newest lines, contiguous, ending with the last one.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], QString::number(CTotal - lines.size() + i));
    // Lines that survive a trim keep their look.
    QCOMPARE(sink.Document()->firstBlock().begin().fragment().charFormat().fontWeight(),
             int(QFont::Bold));

    sink.setMaxLines(0); // clamped, never "no lines at all"
    QCOMPARE(sink.MaxLines(), 1);
    sink.setMaxLines(1 << 30);
    QCOMPARE(sink.MaxLines(), TLogSink::CMaxLinesLimit);
}

// Past the line limit the whole log is cleared before the next entry, which is then alone.
void TstLogSink::clearedBeyondTheLineLimit()
{
    TLogSink sink;
    sink.setClearAtLines(10);
    TRichEditCtrl log(&sink);
    log.setHeadFilter(TsetHeadType{htNull});
    for (int i = 0; i < 10; ++i)
        log.AddHint(QString::number(i));
    QCOMPARE(LogProbe::documentLines(sink).size(), 10); // at the limit, not beyond it
    // The limit is checked before an entry is written: ten lines are not beyond 10, so this one is
    // added as the eleventh. The next entry finds 11 and has the log cleared first.
    log.AddHint(QStringLiteral("10"));
    QCOMPARE(LogProbe::documentLines(sink).size(), 11);
    log.AddHint(QStringLiteral("next"));
    QCOMPARE(LogProbe::documentLines(sink), QStringList{QStringLiteral("next")});
    // The first line after a clear goes into an empty document and must still get the look of its
    // kind.
    QCOMPARE(sink.Document()->firstBlock().begin().fragment().charFormat().fontWeight(),
             int(QFont::Bold));
    QCOMPARE(TLogSink().ClearAtLines(), 16777215);
}

void TstLogSink::tapMirrorsEntries()
{
    TLogSink sink;
    TRichEditCtrl log(&sink, QStringLiteral("COM3"));
    log.setHeadFilter(TsetHeadType{htLineType, htWhois});
    QStringList mirrored;
    sink.setTap([&mirrored](const TLogEntry &AEntry) {
        // The number is the line type's enum value, 0 for ltTx and 5 for ltWarn, so reordering
        // TeLineType breaks the expected text.
        mirrored << QString::number(AEntry.LineType) + QLatin1Char(' ') + AEntry.Head +
                        QLatin1Char(' ') + AEntry.Msg;
    });
    log.AddTx(QStringLiteral("AT+VER"));
    log.AddWarn(QStringLiteral("Send failure !"));
    sink.Flush();
    const QStringList expected{QStringLiteral("0 >[Tx ->][COM3] AT+VER"),
                               QStringLiteral("5 >[Warn][COM3] Send failure !")};
    QCOMPARE(mirrored, expected);
}

void TstLogSink::writesIntoGivenDocument()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("earlier"));
    {
        // The document is declared outside this block because it has to outlive the sink, which
        // still writes to it while being destroyed.
        TLogSink sink(&doc);
        TRichEditCtrl log(&sink);
        log.setHeadFilter(TsetHeadType());
        log.AddHint(QStringLiteral("later"));
        // Not flushed: the sink writes what is left when it goes.
    }
    // New entries start on a line of their own instead of continuing the text that was there.
    QCOMPARE(doc.toPlainText(), QStringLiteral("earlier\nlater"));
    // A QTextDocument starts with undo enabled, so it is the sink that switched it off. Otherwise
    // each logged line would add to the undo history.
    QVERIFY(!doc.isUndoRedoEnabled());
}

void TstLogSink::consoleOutlivingItsSinkWritesNothing()
{
    auto sink = std::make_unique<TLogSink>();
    TRichEditCtrl log(sink.get());
    // The console still exists but its sink is gone. Adding an entry must then do nothing, and
    // saving must report failure.
    sink.reset();
    log.AddHint(QStringLiteral("nowhere"));
    QVERIFY(!log.Save2File(QStringLiteral("unused.txt")));
}

QTEST_MAIN(TstLogSink)
#include "tst_logsink.moc"
