// Serving several clients in turn: clients that leave early or stall, restarts, a file replaced
// while serving, and an output nobody reads.

#include "FeedpostRun.h"
#include "TestClient.h"
#include "TestFiles.h"
#include "tests/support/FreePort.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
QByteArray headerFor(const QByteArray &content)
{
    quint32 sum = 0;
    for (char byte : content)
        sum += quint8(byte);
    QByteArray header(12, '\0');
    qToLittleEndian(sum, header.data());
    qToLittleEndian(quint32(content.size()), header.data() + 8);
    return header;
}

QByteArray totalLine(qsizetype bytes)
{
    return "\nTotal send " + QByteArray::number(bytes) + " bytes\n";
}

// The byte count of the n-th "Total send" line (n from 1), -1 when there is none.
qint64 nthTotal(const QByteArray &output, int n)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i)
        if ((at = output.indexOf("Total send ", at + 1)) < 0)
            return -1;
    const qsizetype from = at + 11;
    return output.mid(from, output.indexOf(' ', from) - from).toLongLong();
}

// Sets the timeout low so a stalled client is dropped within the test's patience.
auto withSendTimeout(int milliseconds)
{
    return [milliseconds](QProcess &process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FEEDPOST_SEND_TIMEOUT_MS", QString::number(milliseconds));
        process.setProcessEnvironment(environment);
    };
}
} // namespace

class TestFeedpostServing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void restartsAtOnceOnTheSamePort();
    void servesClientsOneAfterAnother();
    void survivesClientLeavingEarly_data();
    void survivesClientLeavingEarly();
    void readerPace_data();
    void readerPace();
    void servesFileAsItIsNow();
    void keepsEndOfFileForClientThatSentData();
    void outputNeverHoldsUpServing_data();
    void outputNeverHoldsUpServing();

private:
    QTemporaryDir FDir;
    QString FBigPath; // 17 MB: more than the socket buffers of both ends hold
    QByteArray FBig;
};

void TestFeedpostServing::initTestCase()
{
    QVERIFY(FDir.isValid());
    FBig = patternBytes(17000000);
    FBigPath = FDir.filePath("big.bin");
    QVERIFY(writeFile(FBigPath, FBig));
}

// Our side closes first and so leaves the connection in TIME_WAIT; a new server must still get
// the port at once.
void TestFeedpostServing::restartsAtOnceOnTheSamePort()
{
    const QString path = FDir.filePath("five.bin");
    QVERIFY(writeFile(path, QByteArray::fromHex("01020304ff")));
    const quint16 port = FreeTcpPort();
    for (int round = 0; round < 2; ++round) {
        FeedpostRun run({QString::number(port), path});
        QVERIFY2(run.waitForOutput("Waiting for client ...\n"), run.output().constData());
        TestClient client;
        QVERIFY(client.connectTo(port));
        QCOMPARE(client.readToEnd().toHex(), QByteArray("09010000000000000500000001020304ff"));
        QVERIFY(run.waitForOutput(totalLine(5)));
    }
}

void TestFeedpostServing::servesClientsOneAfterAnother()
{
    const quint16 port = FreeTcpPort();
    FeedpostRun run({QString::number(port), FBigPath});
    TestClient first, second;
    QVERIFY(first.connectTo(port));
    QVERIFY(second.connectTo(port)); // waits in the backlog
    QCOMPARE(first.read(12), headerFor(FBig));
    QVERIFY(!second.readableWithin(200));

    QVERIFY(first.readToEnd() == FBig);
    QVERIFY(first.atEnd());
    QVERIFY(second.readToEnd() == headerFor(FBig) + FBig);
    QVERIFY(second.atEnd());
    QVERIFY(run.waitForOutput("Waiting for client ...\n", 3));
    const QByteArray out = run.output();
    QCOMPARE(out.count("Accept client connection from 127.0.0.1\n"), 2);
    QVERIFY(out.indexOf(totalLine(FBig.size())) < out.lastIndexOf("Accept client connection"));
    QCOMPARE(nthTotal(out, 2), FBig.size());
}

void TestFeedpostServing::survivesClientLeavingEarly_data()
{
    QTest::addColumn<int>("bytesRead");
    QTest::addColumn<bool>("reset");
    QTest::newRow("closes without reading") << 0 << false;
    QTest::newRow("closes after 100 bytes") << 100 << false;
    QTest::newRow("resets after 100 bytes") << 100 << true;
}

void TestFeedpostServing::survivesClientLeavingEarly()
{
    QFETCH(int, bytesRead);
    QFETCH(bool, reset);
    const quint16 port = FreeTcpPort();
    FeedpostRun run({QString::number(port), FBigPath});
    {
        TestClient leaving;
        QVERIFY(leaving.connectTo(port));
        QCOMPARE(leaving.read(bytesRead).size(), bytesRead);
        QVERIFY(run.waitForOutput("Sending file... \n"));
        if (reset)
            leaving.reset();
    }
    TestClient next;
    QVERIFY(next.connectTo(port));
    QVERIFY(next.readToEnd() == headerFor(FBig) + FBig);
    QVERIFY(run.waitForOutput("Total send", 2));
    QVERIFY(run.isRunning());
    const qint64 firstTotal = nthTotal(run.output(), 1);
    QVERIFY2(firstTotal >= 0 && firstTotal < FBig.size(), QByteArray::number(firstTotal));
    QCOMPARE(nthTotal(run.output(), 2), FBig.size());
}

void TestFeedpostServing::readerPace_data()
{
    QTest::addColumn<int>("pauseMs"); // between reads of 4 MiB; -1: stops reading for good
    QTest::addColumn<bool>("getsAll");
    // Each pause leaves our send blocked most of its length: the client's fixed 256 KiB
    // receive buffer and our send buffer hold far less than one read.
    QTest::newRow("slow but alive") << 300 << true;
    QTest::newRow("stalls after the header") << -1 << false;
}

// A module may be slow, but one that stopped taking data must not hold up the next one for
// longer than the send timeout.
void TestFeedpostServing::readerPace()
{
    QFETCH(int, pauseMs);
    QFETCH(bool, getsAll);
    const quint16 port = FreeTcpPort();
    FeedpostRun run({QString::number(port), FBigPath}, withSendTimeout(1000));

    TestClient paced;
    paced.setReceiveBuffer(256 * 1024);
    QVERIFY(paced.connectTo(port));
    QByteArray received = paced.read(12);
    QCOMPARE(received, headerFor(FBig));
    if (pauseMs >= 0) {
        while (!paced.atEnd() && paced.readError() == 0 && received.size() < FBig.size() + 12) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs)); // the slow reader
            received += paced.read(4 * 1024 * 1024);
        }
        received += paced.readToEnd();
    }
    QVERIFY(run.waitForOutput("Total send", 1, 30000));
    QCOMPARE(received == headerFor(FBig) + FBig, getsAll);
    QCOMPARE(nthTotal(run.output(), 1) == FBig.size(), getsAll);

    TestClient next;
    QVERIFY(next.connectTo(port));
    QVERIFY(next.readToEnd() == headerFor(FBig) + FBig);
}

// The file is read anew for each client; the header stays the one computed at start-up.
void TestFeedpostServing::servesFileAsItIsNow()
{
    const QString path = FDir.filePath("changing.bin");
    const QByteArray original = QByteArray::fromHex("01020304ff");
    const QByteArray replacement = patternBytes(3000);
    QVERIFY(writeFile(path, original));
    const quint16 port = FreeTcpPort();
    FeedpostRun run({QString::number(port), path});
    const QByteArray header = headerFor(original);

    TestClient client;
    QVERIFY(client.connectTo(port));
    QVERIFY(client.readToEnd() == header + original);

    QVERIFY(writeFile(path, replacement));
    QVERIFY(client.connectTo(port));
    QVERIFY(client.readToEnd() == header + replacement);

    QVERIFY(QFile::remove(path));
    QVERIFY(client.connectTo(port));
    QVERIFY(client.readToEnd() == header);
    QVERIFY(run.waitForOutput("Fail to open file " + path.toUtf8() + "\n"));

    QVERIFY(writeFile(path, original));
    QVERIFY(client.connectTo(port));
    QVERIFY(client.readToEnd() == header + original);
    QVERIFY(run.waitForOutput("Waiting for client ...\n", 5));
    QCOMPARE(run.output().count("Total send"), 3);
}

// A client may send a request line before it reads. Closing with that input unread would reset
// the connection: the client gets an error instead of a clean end, and whatever of the file is
// still queued on our side is thrown away.
void TestFeedpostServing::keepsEndOfFileForClientThatSentData()
{
    const QString path = FDir.filePath("request.bin");
    const QByteArray content = patternBytes(32 * 1024);
    QVERIFY(writeFile(path, content));
    const quint16 port = FreeTcpPort();
    FeedpostRun run({QString::number(port), path});
    TestClient client;
    QVERIFY(client.connectTo(port));
    QVERIFY(client.sendText("GET /request.bin HTTP/1.0\r\n\r\n"));
    QVERIFY(run.waitForOutput(totalLine(content.size())));
    QVERIFY(run.waitForOutput("Waiting for client ...\n", 2)); // the connection is closed
    QVERIFY(client.readToEnd() == headerFor(content) + content);
    QCOMPARE(client.readError(), 0);
}

void TestFeedpostServing::outputNeverHoldsUpServing_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("pipe never read") << "stuck";
    QTest::newRow("pipe whose reader left") << "gone";
    QTest::newRow("started with stdin and stdout closed") << "closed";
}

// Eight clients of 1 MiB print over 8 KiB of progress marks, twice what the shrunken pipe holds.
void TestFeedpostServing::outputNeverHoldsUpServing()
{
    QFETCH(QString, output);
    const QString path = FDir.filePath("mib.bin");
    const QByteArray content = patternBytes(1024 * 1024);
    QVERIFY(writeFile(path, content));
    const QString fifo = FDir.filePath("out.fifo");
    QFile::remove(fifo);
    QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int reader = open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    QVERIFY(fcntl(reader, F_SETPIPE_SZ, 4096) >= 0);

    const quint16 port = FreeTcpPort();
    FeedpostRun run({QString::number(port), path}, [&](QProcess &process) {
        if (output == "closed") {
            process.setChildProcessModifier([] {
                close(0);
                close(1);
            });
        } else {
            process.setStandardOutputFile(fifo);
        }
    });
    TestClient client;
    for (int i = 0; i < 8; ++i) {
        QVERIFY2(client.connectTo(port), qPrintable(QString::number(i)));
        QVERIFY2(client.readToEnd() == headerFor(content) + content,
                 qPrintable(QString::number(i)));
        if (output == "gone" && i == 0)
            close(reader);
    }
    QVERIFY(run.isRunning());
    if (output != "gone")
        close(reader);
}

QTEST_GUILESS_MAIN(TestFeedpostServing)
#include "tst_feedpost_serving.moc"
