// The engine against the TFTP clients people use (curl, atftp, tftp-hpa), over loopback: every
// size that matters at block edges, larger blocks and windows, the block number wrap, a grant
// from an offset, and many clients at once.

#include "TftpRig.h"
#include "fwup/uTftpPacket.h"
#include "tests/support/ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

// Turns a client label into a program, returned through AProgram, and the arguments that fetch
// AName into AOut. The label's prefix picks the program, so a label that starts with neither curl
// nor atftp runs tftp; the rest of the label picks the options.
QStringList ClientArgs(const QString &AClient, quint16 APort, const QString &AName,
                       const QString &AOut, QString &AProgram)
{
    const QString port = QString::number(APort);
    const QString host = QStringLiteral("127.0.0.1");
    if (AClient.startsWith(QLatin1String("curl"))) {
        AProgram = QStringLiteral("curl");
        QStringList a{QStringLiteral("-sS"), QStringLiteral("-o"), AOut};
        if (AClient == QLatin1String("curl-b1468"))
            a << QStringLiteral("--tftp-blksize") << QStringLiteral("1468");
        // The three values are put in with one arg() call, so a percent sign followed by a digit
        // in the file name is not taken for a further placeholder.
        return a << QStringLiteral("tftp://%1:%2/%3").arg(host, port, AName);
    }
    if (AClient.startsWith(QLatin1String("atftp"))) {
        AProgram = QStringLiteral("atftp");
        QStringList a{QStringLiteral("-g"), QStringLiteral("-r"), AName, QStringLiteral("-l"),
                      AOut};
        // atftp takes an option's name and value as one argument, so "blksize 1468" must not be
        // split into two list entries.
        if (AClient == QLatin1String("atftp-b1468-w32"))
            a << QStringLiteral("--option") << QStringLiteral("blksize 1468")
              << QStringLiteral("--option") << QStringLiteral("windowsize 32");
        return a << host << port;
    }
    AProgram = QStringLiteral("tftp");
    // Only the hpa-ascii label asks for netascii; a new label that reaches this point gets binary.
    const QString mode =
        AClient == QLatin1String("hpa-ascii") ? QStringLiteral("ascii") : QStringLiteral("binary");
    return {QStringLiteral("-m"),  mode,  host, port, QStringLiteral("-c"),
            QStringLiteral("get"), AName, AOut};
}

} // namespace

class TTftpClientsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void realClientsGetIdenticalFiles_data();
    void realClientsGetIdenticalFiles();
    void grantServesFromOffset();
    void hundredClientsAtOnce();
    void tftpServeServesOnlyItsRoot();
    void descriptorsBoundTransfersAndBusyIsSaid_data();
    void descriptorsBoundTransfersAndBusyIsSaid();
};

void TTftpClientsTest::realClientsGetIdenticalFiles_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<qint64>("size");

    const qint64 mib = 1 << 20;
    // A transfer ends with a block shorter than the block size. So 511 bytes need one block, 512
    // need a full block and an empty one, 513 need two, and an empty file still needs one empty
    // block.
    for (qint64 size : {qint64(0), qint64(1), qint64(511), qint64(512), qint64(513), mib})
        QTest::addRow("curl %lld", size) << "curl" << size;
    // 40 MiB in 512-byte blocks is 81921 blocks: the block number wraps past 65535.
    QTest::newRow("curl 40 MiB, block numbers wrap") << "curl" << 40 * mib;
    // 1048583 bytes make 714 blocks of 1468 and a last one of 431, so the end falls inside a
    // block.
    QTest::newRow("curl blksize 1468") << "curl-b1468" << mib + 7;
    for (qint64 size : {qint64(0), qint64(512), qint64(513), mib})
        QTest::addRow("atftp %lld", size) << "atftp" << size;
    QTest::newRow("atftp blksize 1468 windowsize 32") << "atftp-b1468-w32" << mib;
    // 41943040 bytes in blocks of 1468 make 28572 blocks. That is many windows of 32 but below
    // 65536, so the block number does not wrap here as it does in the 512-byte row.
    QTest::newRow("atftp windowsize 32, 40 MiB") << "atftp-b1468-w32" << 40 * mib;
    for (qint64 size : {qint64(0), qint64(511), qint64(512), mib})
        QTest::addRow("tftp-hpa %lld", size) << "hpa" << size;
    // Netascii turns LF into CR LF and CR into CR NUL; the client turns them back.
    QTest::newRow("tftp-hpa netascii") << "hpa-ascii" << qint64(100000);
}

void TTftpClientsTest::realClientsGetIdenticalFiles()
{
    QFETCH(QString, client);
    QFETCH(qint64, size);
    // Each row gets a rig of its own, so the Started and Finished lists hold this transfer alone
    // and can be read at index 0.
    TTftpRig rig;
    // Connected before the server listens, so that no progress signal is missed.
    QSignalSpy progress(&rig.Server, &TTftpServer::transferProgress);
    const QByteArray data = rig.MakeFile(QStringLiteral("f.bin"), size);
    QCOMPARE(data.size(), size);
    QVERIFY2(rig.Listen(), qPrintable(rig.Server.ErrorString()));
    QString program;
    const QString out = rig.Dir.filePath(QStringLiteral("out.bin"));
    // Has to come before the check for the program, since this call fills in its name.
    const QStringList args = ClientArgs(client, rig.Port(), QStringLiteral("f.bin"), out, program);
    if (!HaveProgram(program))
        VANTA_SKIP_OR_FAIL("TFTP client not installed (scripts/deps.sh)");
    QByteArray log;
    QCOMPARE(RunClient(program, args, 120000, &log), 0);
    // The client's output serves as the failure message, because the file contents would say
    // little.
    QVERIFY2(ReadAll(out) == data, log.constData());
    // The client may exit before the server has dealt with its last ACK, so the end of the
    // transfer is waited for and not expected at once.
    QTRY_COMPARE(rig.Finished.size(), 1);
    QCOMPARE(rig.Finished.at(0).at(1).toBool(), true);
    // The third Started value is the number of bytes to be sent, which for binary transfers is the
    // file size.
    if (client != QLatin1String("hpa-ascii")) // netascii sends more than the file holds
        QCOMPARE(rig.Started.at(0).at(2).toLongLong(), size);
    // The last progress signal must report as many blocks done as there are in total. An empty
    // file has one block too, so there is a signal to look at.
    const qint64 blocks = progress.last().at(2).toLongLong();
    QCOMPARE(progress.last().at(1).toLongLong(), blocks);
}

// What the upgrade does: the file less its first four bytes (the tag), whatever name is asked.
void TTftpClientsTest::grantServesFromOffset()
{
    if (!HaveProgram(QStringLiteral("curl")))
        VANTA_SKIP_OR_FAIL("curl not installed");
    TTftpRig rig;
    const QByteArray data = rig.MakeFile(QStringLiteral("fw.bin"), 1000);
    const QString path = rig.Dir.filePath(QStringLiteral("fw.bin"));
    QString asked;
    // The decider answers each request with a grant. This one notes the name and hands out the
    // same file from offset 4, so the name in the URL need not exist on disk.
    rig.Server.SetDecider([&](const TTftpRequest &ARequest) {
        asked = ARequest.FileName;
        return TTftpGrant::File(path, 4);
    });
    QVERIFY(rig.Listen());
    const QString out = rig.Dir.filePath(QStringLiteral("out.bin"));
    QCOMPARE(RunClient(QStringLiteral("curl"),
                       {QStringLiteral("-sS"), QStringLiteral("-o"), out,
                        QStringLiteral("tftp://127.0.0.1:%1/any-name.img").arg(rig.Port())},
                       30000),
             0);
    QCOMPARE(ReadAll(out), data.mid(4));
    QCOMPARE(asked, QStringLiteral("any-name.img"));
    QTRY_COMPARE(rig.Finished.size(), 1);
    // The announced size counts from the offset: 1000 - 4 = 996. Announcing 1000 would promise the
    // client four bytes that never come.
    QCOMPARE(rig.Started.at(0).at(2).toLongLong(), qint64(996));
}

void TTftpClientsTest::hundredClientsAtOnce()
{
    if (!HaveProgram(QStringLiteral("curl")))
        VANTA_SKIP_OR_FAIL("curl not installed");
    TTftpRig rig;
    QVERIFY(rig.Listen());
    constexpr int CClients = 100;
    std::vector<QByteArray> data;
    std::vector<std::unique_ptr<QProcess>> procs;
    // All the clients are started before the first is waited for, so their transfers overlap.
    // Waiting inside this loop would turn the test into a hundred single transfers.
    for (int i = 0; i < CClients; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        // Sizes run from 100000 to 198703 and each file has its own seed, so data that strays from
        // one transfer into another shows up as a difference.
        data.push_back(rig.MakeFile(name, 100000 + i * 997, quint32(i + 7)));
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("curl"),
                 {QStringLiteral("-sS"), QStringLiteral("-o"),
                  rig.Dir.filePath(QStringLiteral("out%1").arg(i)),
                  QStringLiteral("tftp://127.0.0.1:%1/%2").arg(rig.Port()).arg(name)});
        procs.push_back(std::move(p));
    }
    for (int i = 0; i < CClients; ++i) {
        // waitForFinished does not run this thread's event loop, so the transfers have to make
        // progress without it.
        QVERIFY(procs[i]->waitForFinished(120000));
        QCOMPARE(procs[i]->exitCode(), 0);
        QVERIFY2(ReadAll(rig.Dir.filePath(QStringLiteral("out%1").arg(i))) == data[i],
                 qPrintable(QString::number(i)));
    }
    // Runs the event loop while it waits, so that signals still queued for this thread can arrive.
    QTRY_COMPARE(rig.Finished.size(), CClients);
    for (const QList<QVariant> &f : rig.Finished)
        QVERIFY(f.at(1).toBool());
}

// The stand-alone program: serves its root to a real client, refuses a name that leads out of
// it, and says how to call it when the arguments are wrong.
void TTftpClientsTest::tftpServeServesOnlyItsRoot()
{
    if (!HaveProgram(QStringLiteral("curl")))
        VANTA_SKIP_OR_FAIL("curl not installed");
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root));
    const QByteArray data = NoiseBytes(70000, 5);
    QFile f(root + QStringLiteral("/fw.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(data) == data.size());
    f.close();
    // This file really exists, next to the root. A refusal below is therefore about where the name
    // leads and not about a missing file.
    QFile secret(dir.filePath(QStringLiteral("secret")));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("x") == 1);
    secret.close();

    // With the root as its only argument the program must exit with status 2 and not start
    // serving.
    QCOMPARE(TChildProcess().Run(BinPath(QStringLiteral("tftp-serve")), {root}, 10000), 2);
    TChildProcess serve;
    QString error;
    // Port 0 lets the system choose a free port, so test runs do not collide. The program prints
    // the port it got, and the expression below reads it from the output.
    QVERIFY2(serve.Start(BinPath(QStringLiteral("tftp-serve")),
                         {root, QStringLiteral("0"), QStringLiteral("127.0.0.1")},
                         QStringLiteral("serving"), 10000, &error),
             qPrintable(error));
    const auto m =
        QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(serve.Stdout()));
    QVERIFY(m.hasMatch());
    const quint16 port = quint16(m.captured(1).toUInt());
    const QString out = dir.filePath(QStringLiteral("out.bin"));
    QCOMPARE(RunClient(QStringLiteral("curl"),
                       {QStringLiteral("-sS"), QStringLiteral("-o"), out,
                        QStringLiteral("tftp://127.0.0.1:%1/fw.bin").arg(port)},
                       30000),
             0);
    QCOMPARE(ReadAll(out), data);

    // curl removes dot segments from a URL's path before it sends the request, so a datagram built
    // here is what carries the name unchanged.
    QUdpSocket raw;
    QVERIFY(raw.bind(QHostAddress::LocalHost, 0));
    raw.writeDatagram(BuildTftpRequest(toRrq, "../secret", "octet"), QHostAddress::LocalHost, port);
    QVERIFY(raw.waitForReadyRead(5000));
    QByteArray answer(int(raw.pendingDatagramSize()), '\0');
    raw.readDatagram(answer.data(), answer.size());
    // Opcode 5 is an error and code 2 an access violation; a file that was merely missing would
    // give code 1. The length is given since the bytes include NULs.
    QCOMPARE(answer.left(4), QByteArray("\0\5\0\2", 4));
    QVERIFY(serve.WaitForOutput("refused ../secret", 1, 5000));
}

void TTftpClientsTest::descriptorsBoundTransfersAndBusyIsSaid_data()
{
    // The columns are the limits the server starts with, the soft limit it should have once it
    // serves, and whether some clients must be turned away.
    QTest::addColumn<QString>("limits"); // soft:hard for the server process
    QTest::addColumn<QString>("softAfter");
    QTest::addColumn<bool>("busy");
    // Forty transfers with a socket and a file each need 80 descriptors. They fit once the soft
    // limit has gone from 64 to 4096, but not in the second row, where the hard limit of 64 leaves
    // nothing to raise.
    QTest::newRow("soft limit raised to the hard one") << "64:4096"
                                                       << "4096" << false;
    QTest::newRow("hard limit low") << "64:64"
                                    << "64" << true;
}

// Each transfer holds a socket and a file. Clients that never answer keep theirs: every request
// still gets an answer, a first block or an honest "busy", never "File not found" or silence.
void TTftpClientsTest::descriptorsBoundTransfersAndBusyIsSaid()
{
    QFETCH(QString, limits);
    QFETCH(QString, softAfter);
    QFETCH(bool, busy);
    // A missing prlimit fails the test; it is not skipped.
    QVERIFY2(HasProgram(QStringLiteral("prlimit")), "prlimit (util-linux) is needed");
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("f.bin")));
    // 5000 bytes are ten blocks of 512, so a transfer cannot end with its first block and goes on
    // holding its descriptors.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(NoiseBytes(5000, 2)) == 5000);
    f.close();
    TChildProcess serve;
    QString error;
    // prlimit sets the limits and then becomes the program it was given, so the process id used
    // below is the server's own.
    QVERIFY2(serve.Start(QStringLiteral("prlimit"),
                         {QStringLiteral("--nofile=") + limits, QStringLiteral("--"),
                          BinPath(QStringLiteral("tftp-serve")), dir.path(), QStringLiteral("0"),
                          QStringLiteral("127.0.0.1")},
                         QStringLiteral("serving"), 10000, &error),
             qPrintable(error));
    const auto m =
        QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(serve.Stdout()));
    QVERIFY(m.hasMatch());
    const quint16 port = quint16(m.captured(1).toUInt());
    // Read after the server has said it is serving, so the limits seen here are those it runs
    // with.
    QFile proc(QStringLiteral("/proc/%1/limits").arg(serve.Pid()));
    QVERIFY(proc.open(QIODevice::ReadOnly));
    const QString limitsText = QString::fromLatin1(proc.readAll());
    // The first number in that row is the soft limit. The space after it keeps 64 from matching a
    // longer number such as 640.
    QVERIFY2(limitsText.contains(
                 QRegularExpression(QStringLiteral("Max open files +%1 ").arg(softAfter))),
             qPrintable(limitsText));

    constexpr int CClients = 40;
    // The clients stay in the vector until the test ends, which keeps their sockets open. Every
    // request is sent before the first answer is read, so the transfers compete for descriptors.
    std::vector<std::unique_ptr<TRawClient>> clients;
    for (int i = 0; i < CClients; ++i) {
        clients.push_back(std::make_unique<TRawClient>());
        clients.back()->Send(BuildTftpRequest(toRrq, "f.bin", "octet"), port);
    }
    int served = 0, refused = 0;
    for (auto &c : clients) {
        const TDatagram d = c->Receive(5000);
        // The first block is not acknowledged, so this transfer stays open while the other answers
        // are read.
        if (d.Opcode() == toData && d.Block() == 1) {
            ++served;
            continue;
        }
        QCOMPARE(d.Opcode(), quint16(toError));
        // An error packet carries its code in the two bytes where a data packet has its block
        // number, so Block() returns the error code here.
        QCOMPARE(d.Block(), quint16(teNotDefined));
        QVERIFY2(d.Data.contains("busy"), d.Data.constData());
        ++refused;
    }
    QCOMPARE(served + refused, CClients);
    QVERIFY(served > 0);
    // With the low limit both kinds of answer must occur; with the raised one a single refusal
    // fails the test. The exact split is left open, because the server needs descriptors for
    // itself as well.
    QCOMPARE(refused > 0, busy);
}

QTEST_GUILESS_MAIN(TTftpClientsTest)
#include "tst_tftp_clients.moc"
