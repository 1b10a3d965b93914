// What one client receives for files of every shape, and how start-up fails.

#include "FeedpostRun.h"
#include "TestClient.h"
#include "TestFiles.h"
#include "tests/support/FreePort.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Another program's socket listening on the port, held for the test's lifetime.
class PortHolder
{
public:
    // Takes the address in host byte order, like the INADDR_ constants. A failed socket, bind or
    // listen only leaves isListening() false, which the test checks before it starts the server.
    PortHolder(quint16 port, in_addr_t address, bool reuseAddress)
    {
        FiFd = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        if (reuseAddress)
            setsockopt(FiFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_addr.s_addr = htonl(address);
        bound.sin_port = htons(port);
        // Listening matters, not just binding: Linux lets two sockets with SO_REUSEADDR share a
        // port as long as neither listens, so a merely bound holder might not make the server's
        // bind fail.
        FbListening = bind(FiFd, reinterpret_cast<sockaddr *>(&bound), sizeof bound) == 0 &&
                      listen(FiFd, 1) == 0;
    }
    ~PortHolder() { close(FiFd); }
    bool isListening() const { return FbListening; }

private:
    int FiFd = -1;
    bool FbListening = false;
};

// Who has the port before the server starts: nobody, a listener on all addresses without or with
// SO_REUSEADDR, or one on loopback only.
enum class Holder
{
    None,
    Any,
    AnyReusing,
    Loopback
};
} // namespace

// Lets a QTest data column store a Holder and QFETCH read it back; the macro has to stand at
// global scope.
Q_DECLARE_METATYPE(Holder)

class TestFeedpostStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs the private slots in the order of declaration, and a test once for each row its
    // _data partner adds.
    void servesFile_data();
    void servesFile();
    void failsToStart_data();
    void failsToStart();
    void listensOnlyWhereTold_data();
    void listensOnlyWhereTold();
    void endsWithItsOwner_data();
    void endsWithItsOwner();
    void servesWithAnEmptyStandardInput();

private:
    // One folder for all tests and rows, removed with the test object: files of an earlier row are
    // still there when the next one runs.
    QTemporaryDir FDir;
};

void TestFeedpostStartup::servesFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("checksumLine");
    QTest::addColumn<QByteArray>("headerHex"); // empty: no header at all

    // The header is the byte sum, four zero bytes and the size, both numbers little-endian. Here
    // 1+2+3+4+255 = 265 = 0x109 gives 09010000, and size 5 gives 05000000.
    QTest::newRow("five bytes") << QByteArray::fromHex("01020304ff")
                                << QByteArray("computeChecksum():checksum 0x109 \n")
                                << QByteArray("090100000000000005000000");
    QTest::newRow("300000 bytes of FF")
        << QByteArray(300000, char(0xff)) << QByteArray("computeChecksum():checksum 0x48f4c20 \n")
        << QByteArray("204c8f0400000000e0930400");
    QTest::newRow("empty file") << QByteArray() << QByteArray("computeChecksum():checksum 0x0 \n")
                                << QByteArray();
    // The sum is 0 although there are 3000 bytes, so the missing header goes with the sum and not
    // with the size.
    QTest::newRow("zeros: data without header")
        << QByteArray(3000, '\0') << QByteArray("computeChecksum():checksum 0x0 \n")
        << QByteArray();
    // 2049 bytes are eight full periods of 251 plus the bytes 0 to 40: 8 * 31375 + 820 = 251820 =
    // 0x3d7ac. The last of the three blocks holds a single byte.
    QTest::newRow("last block short")
        << patternBytes(2049) << QByteArray("computeChecksum():checksum 0x3d7ac \n")
        << QByteArray("acd703000000000001080000");
    QTest::newRow("whole blocks") << patternBytes(2048)
                                  << QByteArray("computeChecksum():checksum 0x3d784 \n")
                                  << QByteArray("84d703000000000000080000");
    // 17000000 * 255 = 4335000000; less 2^32 that leaves 40032704 = 0x262d9c0.
    QTest::newRow("17 MB of FF: sum wraps past 2^32")
        << QByteArray(17000000, char(0xff)) << QByteArray("computeChecksum():checksum 0x262d9c0 \n")
        << QByteArray("c0d962020000000040660301");
}

void TestFeedpostStartup::servesFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, checksumLine);
    QFETCH(QByteArray, headerHex);
    const QString path = FDir.filePath("image.bin");
    QVERIFY(writeFile(path, content));
    const quint16 port = FreeTcpPort();
    FeedpostRun run({QString::number(port), path});
    // The checks below look at the output once without waiting, so start-up has to be over first.
    QVERIFY(run.waitForOutput("Waiting for client ...\n"));
    QVERIFY(run.output().startsWith(checksumLine));
    QVERIFY(run.output().contains(QStringLiteral("Listening on port (%1) to send %2 (%3 bytes)\n\n")
                                      .arg(port)
                                      .arg(path)
                                      .arg(content.size())
                                      .toUtf8()));

    TestClient client;
    QVERIFY(client.connectTo(port));
    const QByteArray received = client.readToEnd();
    QVERIFY(client.atEnd());
    // Two hex digits make one byte, so 24 digits compare the first 12 bytes and no digits compare
    // nothing. QCOMPARE shows both headers when they differ; the QVERIFY after it keeps megabytes
    // of content out of the log.
    QCOMPARE(received.left(headerHex.size() / 2).toHex(), headerHex);
    QVERIFY(received == QByteArray::fromHex(headerHex) + content);

    QVERIFY(run.waitForOutput("Total send"));
    // The second waiting line shows that the server is done with this client, so the output taken
    // next holds its whole report.
    QVERIFY(run.waitForOutput("Waiting for client ...\n", 2));
    const QByteArray out = run.output();
    QCOMPARE(out.contains("Send checksum byte 12\n"), !headerHex.isEmpty());
    // One progress mark per block of at most 1024 bytes read from the file.
    const qsizetype dotsFrom = out.indexOf("Sending file... \n") + 17;
    const QByteArray dots = out.mid(dotsFrom, out.indexOf("\nTotal send") - dotsFrom);
    // Rounds up to whole blocks: 2048 bytes give 2 marks, 2049 give 3 and an empty file gives
    // none.
    QCOMPARE(dots, QByteArray((content.size() + 1023) / 1024, '.'));
    // The total counts the file's bytes only, without the 12 of the header.
    QVERIFY(out.contains(QByteArray("\nTotal send ") + QByteArray::number(content.size()) +
                         " bytes\n"));
    QVERIFY(run.isRunning());
}

void TestFeedpostStartup::failsToStart_data()
{
    QTest::addColumn<QStringList>("arguments"); // %port, %file, %dir stand for this run's values
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<QString>("lastLine");

    const QString usage =
        "Usage: " + FeedpostRun::program() + " [--watch-stdin] PORT FILE [ADDRESS]\n";
    QTest::newRow("no arguments") << QStringList() << Holder::None << usage;
    QTest::newRow("one argument") << QStringList{"%port"} << Holder::None << usage;
    QTest::newRow("four arguments")
        << QStringList{"%port", "%file", "127.0.0.1", "more"} << Holder::None << usage;
    QTest::newRow("address that is no IPv4 address")
        << QStringList{"%port", "%file", "more"} << Holder::None << usage;
    QTest::newRow("host name as address")
        << QStringList{"%port", "%file", "localhost"} << Holder::None << usage;
    // A well-formed address from a range reserved for documentation: it passes the argument check
    // and fails only at bind.
    QTest::newRow("address of no local interface")
        << QStringList{"%port", "%file", "192.0.2.1"} << Holder::None
        << QString("Fail to bind socket address\n");
    // The port is not cut to its low 16 bits: 65537 would listen on port 1.
    QTest::newRow("port above 65535") << QStringList{"65537", "%file"} << Holder::None << usage;
    QTest::newRow("negative port") << QStringList{"-1", "%file"} << Holder::None << usage;
    QTest::newRow("missing file") << QStringList{"%port", "%dir/missing.bin"} << Holder::None
                                  << QString("Fail to open file %dir/missing.bin\n");
    // Opening a FIFO for reading waits for a writer: it must be refused, not hang.
    QTest::newRow("FIFO") << QStringList{"%port", "%dir/image.fifo"} << Holder::None
                          << "%dir/image.fifo is not a regular file\n" + usage;
    QTest::newRow("directory") << QStringList{"%port", "%dir"} << Holder::None
                               << "%dir is not a regular file\n" + usage;
    // 2^31 bytes, one more than the largest signed 32-bit number.
    QTest::newRow("file over 2 GiB")
        << QStringList{"%port", "%dir/huge.bin"} << Holder::None
        << QString("File %dir/huge.bin is too large to serve: 2147483648 bytes, at most "
                   "2147483647\n");
    QTest::newRow("port held on all addresses")
        << QStringList{"%port", "%file"} << Holder::Any << QString("Fail to bind socket address\n");
    QTest::newRow("port held by a listener with SO_REUSEADDR")
        << QStringList{"%port", "%file"} << Holder::AnyReusing
        << QString("Fail to bind socket address\n");
    QTest::newRow("port held on loopback") << QStringList{"%port", "%file"} << Holder::Loopback
                                           << QString("Fail to bind socket address\n");
}

void TestFeedpostStartup::failsToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(Holder, holder);
    QFETCH(QString, lastLine);
    const quint16 port = FreeTcpPort();
    const QString file = FDir.filePath("small.bin");
    QVERIFY(writeFile(file, "abc"));
    QFile huge(FDir.filePath("huge.bin")); // sparse: no disk space used
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 31));
    huge.close();
    const QByteArray fifo = FDir.filePath("image.fifo").toLocal8Bit();
    // The folder outlives the row and mkfifo fails on an existing name, so the FIFO is made once
    // and then reused.
    QVERIFY(QFile::exists(fifo) || mkfifo(fifo.constData(), 0600) == 0);
    // Works on a copy of the text, and serves the arguments and the expected last line alike, so
    // both name the same paths.
    auto substitute = [&](QString text) {
        return text.replace("%port", QString::number(port))
            .replace("%file", file)
            .replace("%dir", FDir.path());
    };
    for (QString &argument : arguments)
        argument = substitute(argument);

    // Declared before the server process and so destroyed after it: the port stays held for the
    // server's whole run.
    std::unique_ptr<PortHolder> held;
    if (holder != Holder::None) {
        held = std::make_unique<PortHolder>(
            port, holder == Holder::Loopback ? INADDR_LOOPBACK : INADDR_ANY,
            holder == Holder::AnyReusing);
        QVERIFY(held->isListening());
    }

    FeedpostRun run(arguments);
    QVERIFY(run.waitForExit());
    // A crash would end the process too; only a normal exit with code 1 counts as a refusal.
    QCOMPARE(run.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process().exitCode(), 1);
    QVERIFY2(run.output().endsWith(substitute(lastLine).toUtf8()), run.output().constData());
}

void TestFeedpostStartup::listensOnlyWhereTold_data()
{
    // A list rather than a string, so that the row without an address adds no argument instead of
    // an empty one.
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<bool>("onFirst");  // 127.0.0.1
    QTest::addColumn<bool>("onSecond"); // 127.0.0.2
    QTest::newRow("every address when none is given") << QStringList() << true << true;
    QTest::newRow("only the given address") << QStringList{"127.0.0.2"} << false << true;
}

// The module is told one address to fetch from; nobody else on another network may fetch.
void TestFeedpostStartup::listensOnlyWhereTold()
{
    QFETCH(QStringList, address);
    QFETCH(bool, onFirst);
    QFETCH(bool, onSecond);
    const QString path = FDir.filePath("five.bin");
    QVERIFY(writeFile(path, QByteArray::fromHex("01020304ff")));
    const quint16 port = FreeTcpPort();
    FeedpostRun run(QStringList{QString::number(port), path} + address);
    QVERIFY2(run.waitForOutput("Waiting for client ...\n"), run.output().constData());
    // One attempt is enough, as the server already listens. Where it succeeds, the server has to
    // get past this client, which hangs up at once, before it serves the next.
    QCOMPARE(TestClient::accepts(port, 0x7f000001), onFirst);
    TestClient client;
    QCOMPARE(client.connectTo(port, 1000, 0x7f000002), onSecond);
    if (onSecond)
        QCOMPARE(client.readToEnd().toHex(), QByteArray("09010000000000000500000001020304ff"));
}

void TestFeedpostStartup::endsWithItsOwner_data()
{
    QTest::addColumn<bool>("killOwner"); // else the owner only closes our standard input
    QTest::newRow("owner killed (standard input not ours to watch)") << true;
    QTest::newRow("owner closes its end of our standard input") << false;
}

// A server left behind would serve the firmware to anybody for as long as the machine runs.
void TestFeedpostStartup::endsWithItsOwner()
{
    QFETCH(bool, killOwner);
    const QString path = FDir.filePath("five.bin");
    QVERIFY(writeFile(path, QByteArray::fromHex("01020304ff")));
    const quint16 port = FreeTcpPort();
    const QStringList arguments{QString::number(port), path};
    if (killOwner) {
        // The shell is the owner; its background child reads /dev/null, so only the signal on
        // the parent's death can end it.
        TChildProcess owner;
        // sh takes the first word after the command string as $0 and the rest as $@, so the server
        // gets its arguments unchanged. The wait keeps the shell alive as its parent.
        QVERIFY(owner.Launch(
            "sh", QStringList{"-c", "\"$0\" \"$@\" & wait", FeedpostRun::program()} + arguments));
        QVERIFY(owner.WaitForOutput("Waiting for client ...\n", 1, 10000));
        // Shows that the probe can succeed; without it, the refused connection after the kill
        // would prove nothing.
        QVERIFY(TestClient::accepts(port));
        // Signals the shell's pid alone, and SIGKILL leaves the shell no chance to stop its child
        // itself.
        QCOMPARE(::kill(pid_t(owner.Pid()), SIGKILL), 0);
        // The server ends some time after the shell, so the probe is repeated for up to 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!TestClient::accepts(port), 5000);
        return;
    }
    FeedpostRun run(QStringList{"--watch-stdin"} + arguments);
    QVERIFY(run.waitForOutput("Waiting for client ...\n"));
    QVERIFY(TestClient::accepts(port));
    // Closing our end of the pipe gives the server an end of file on its standard input.
    run.process().closeWriteChannel();
    QVERIFY(run.waitForExit(5000));
    QVERIFY(!TestClient::accepts(port));
}

// From a script, a heredoc or a CI step standard input is a pipe that ends at once; without
// --watch-stdin that says nothing about who started us.
void TestFeedpostStartup::servesWithAnEmptyStandardInput()
{
    const QString path = FDir.filePath("five.bin");
    QVERIFY(writeFile(path, QByteArray::fromHex("01020304ff")));
    const quint16 port = FreeTcpPort();
    FeedpostRun run(QStringList{QString::number(port), path});
    // Closed before the wait below, so that the input can end while the server is still starting.
    run.process().closeWriteChannel();
    QVERIFY2(run.waitForOutput("Waiting for client ...\n"), run.output().constData());
    TestClient client;
    QVERIFY2(client.connectTo(port, 1000), run.output().constData());
    QCOMPARE(client.readToEnd().toHex(), QByteArray("09010000000000000500000001020304ff"));
    // Checked after a whole transfer, so that a server which starts well but then quits over its
    // ended input is noticed.
    QVERIFY(run.isRunning());
    QVERIFY2(!run.output().contains("has ended"), run.output().constData());
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFeedpostStartup)
#include "tst_feedpost_startup.moc"
