// The engine against a hand-driven client, for what real clients never do: repeated and early
// ACKs, datagrams from a foreign port, a client that vanishes, write and malformed requests,
// and requests that the owner's socket receives and the owner decides.

#include "TftpRig.h"
#include "fwup/uTftpPacket.h"

#include <QFile>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The mode is fixed to octet and the options keep their order. With none given, the request is a
// plain RFC 1350 one, so the first answer is DATA 1 and not an OACK.
QByteArray Rrq(const QByteArray &AName,
               const std::vector<std::pair<QByteArray, QByteArray>> &AOptions = {})
{
    return BuildTftpRequest(toRrq, AName, "octet", AOptions);
}

// Resends far apart, so that a second copy of a block can only come from a repeated ACK.
TTftpTiming Patient()
{
    TTftpTiming t;
    // Equal start, lower and upper limits pin the resend delay at 5 s. The silence checks in these
    // tests wait 200 or 300 ms, so a timer resend cannot fall inside them and be taken for a wrong
    // answer.
    t.InitialRto = t.MinRto = t.MaxRto = TTftpMs(5000);
    return t;
}

} // namespace

// Each test builds its own server and plays the client by hand: the request goes to the listening
// port, and later packets go to the port the first answer came from, which identifies the
// transfer. A receive that yields opcode 0 stands for silence. Functions ending in _data supply
// the rows that Qt Test feeds to the test of the same name.
class TTftpRawTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void repeatedAndEarlyAcksSendNothing_data();
    void repeatedAndEarlyAcksSendNothing();
    void foreignPortGetsErrorAndTransferGoesOn();
    void strayDatagramsAreRationedAndErrorsNeverAnswered_data();
    void strayDatagramsAreRationedAndErrorsNeverAnswered();
    void broadcastRequestIsServedFromTheInterfaceAddress();
    void repeatedRequestStartsNoSecondTransfer();
    void vanishedClientReleasesEverything();
    void badRequestsGetOneErrorOnly_data();
    void badRequestsGetOneErrorOnly();
    void ownerDecidesRequestsItReceived();
};

void TTftpRawTest::repeatedAndEarlyAcksSendNothing_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("lock-step") << 1;
    QTest::newRow("windowsize 4") << 4;
}

// Each block goes out once however often its ACK comes (no sorcerer's apprentice), and an ACK
// for a block not sent yet is ignored.
void TTftpRawTest::repeatedAndEarlyAcksSendNothing()
{
    QFETCH(int, window);
    TTftpRig rig;
    rig.Server.SetTiming(Patient());
    // 6149 bytes make twelve full blocks of 512 and a thirteenth of 5 bytes. A block shorter than
    // 512 ends the transfer, so 13 is the last block number below.
    const QByteArray data = rig.MakeFile(QStringLiteral("f.bin"), 512 * 12 + 5);
    QVERIFY(rig.Listen());
    TRawClient c;
    std::vector<std::pair<QByteArray, QByteArray>> opts;
    // The lock-step row sends no option at all, which also covers the path where DATA 1 comes
    // without an OACK before it.
    if (window > 1)
        opts.emplace_back("windowsize", QByteArray::number(window));
    c.Send(Rrq("f.bin", opts), rig.Port());
    quint16 tid = 0;
    if (window > 1) {
        const TDatagram oack = c.Receive();
        QCOMPARE(oack.Opcode(), quint16(toOack));
        // The length 11 covers the ten letters and the NUL that separates name from value. Without
        // it QByteArray would stop at the NUL, and the value would be compared as if it followed
        // the name directly.
        QVERIFY(oack.Data.contains(QByteArray("windowsize\0", 11) + QByteArray::number(window)));
        tid = oack.Port;
        // ACK 0 accepts the OACK; the server holds back DATA 1 until it arrives.
        c.Send(BuildTftpAck(0), tid);
    }
    QByteArray got;
    quint16 expected = 1;
    while (expected <= 13) {
        // 14 is one past the last block, so the final window shrinks to what is left: with a
        // window of 4 the rounds hold 4, 4, 4 and then min(4, 14 - 13) = 1 block.
        const int inWindow = std::min(window, 14 - expected);
        for (int i = 0; i < inWindow; ++i) {
            const TDatagram d = c.Receive();
            QCOMPARE(d.Opcode(), quint16(toData));
            // This is where a duplicate shows up: if the second ACK of block 1 had block 2 sent
            // again, the next round would read 2 where it expects 3.
            QCOMPARE(d.Block(), expected);
            tid = d.Port;
            got += d.Data.mid(4);
            ++expected;
        }
        const quint16 last = quint16(expected - 1);
        if (last < 13) {
            // The early ACK goes out before the valid one, while nothing past the current window
            // has been sent. With a window of 4, last = 4 gives 9, which even the next window (5
            // to 8) does not reach.
            c.Send(BuildTftpAck(quint16(last + 5)), tid); // not sent yet
            // The first of these three moves the transfer on; the other two are the repeats that
            // must cause no sending.
            c.Send(BuildTftpAck(last), tid);
            c.Send(BuildTftpAck(last), tid);
            c.Send(BuildTftpAck(last), tid);
        } else {
            c.Send(BuildTftpAck(last), tid);
        }
    }
    QCOMPARE(got, data);
    QTRY_COMPARE(rig.Finished.size(), 1);
    QCOMPARE(rig.Finished.at(0).at(1).toBool(), true);
    QCOMPARE(c.Receive(300).Opcode(), quint16(0));
}

// RFC 1350 §4: a datagram from another port gets ERROR 5; the real peer's transfer goes on.
void TTftpRawTest::foreignPortGetsErrorAndTransferGoesOn()
{
    TTftpRig rig;
    rig.Server.SetTiming(Patient());
    // 700 bytes are two blocks, 512 and 188, so the transfer is still open when the foreign
    // datagram arrives.
    const QByteArray data = rig.MakeFile(QStringLiteral("f.bin"), 700);
    QVERIFY(rig.Listen());
    TRawClient c, intruder;
    c.Send(Rrq("f.bin"), rig.Port());
    const TDatagram d1 = c.Receive();
    QCOMPARE(d1.Block(), quint16(1));
    // The packet is a well-formed ACK for the block in flight; only its source port is wrong, so
    // the port alone has to decide.
    intruder.Send(BuildTftpAck(1), d1.Port);
    const TDatagram err = intruder.Receive();
    QCOMPARE(err.Opcode(), quint16(toError));
    // Block() reads the two bytes after the opcode. In an ERROR packet that place holds the error
    // code.
    QCOMPARE(err.Block(), quint16(teUnknownTid));
    QCOMPARE(err.Port, d1.Port);
    c.Send(BuildTftpAck(1), d1.Port);
    const TDatagram d2 = c.Receive();
    QCOMPARE(d2.Block(), quint16(2));
    QCOMPARE(d1.Data.mid(4) + d2.Data.mid(4), data);
    c.Send(BuildTftpAck(2), d2.Port);
    QTRY_COMPARE(rig.Finished.size(), 1);
    QCOMPARE(rig.Finished.at(0).at(1).toBool(), true);
    QCOMPARE(intruder.Receive(200).Opcode(), quint16(0));
}

// Answering an error with an error would start an endless exchange between two ports; and a
// flood of strays gets a few answers, not one each.
void TTftpRawTest::strayDatagramsAreRationedAndErrorsNeverAnswered_data()
{
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("minAnswers");
    QTest::addColumn<int>("maxAnswers");
    QTest::newRow("an error packet")
        << BuildTftpError(teUnknownTid, "Unknown transfer ID") << 1 << 0 << 0;
    QTest::newRow("errors in a loop") << BuildTftpError(teUnknownTid, "x") << 50 << 0 << 0;
    // The lower bound matters too: the first strays must still be told, so total silence fails
    // this row just as 200 answers would.
    QTest::newRow("a flood of ACKs") << BuildTftpAck(1) << 200 << 1 << 4;
}

void TTftpRawTest::strayDatagramsAreRationedAndErrorsNeverAnswered()
{
    QFETCH(QByteArray, stray);
    QFETCH(int, copies);
    QFETCH(int, minAnswers);
    QFETCH(int, maxAnswers);
    TTftpRig rig;
    rig.Server.SetTiming(Patient());
    // The spy is set up before any traffic because the log is rationed as well: 200 strays may
    // leave no more than 4 messages.
    QSignalSpy logged(&rig.Server, &TTftpServer::logMessage);
    const QByteArray data = rig.MakeFile(QStringLiteral("f.bin"), 700);
    QVERIFY(rig.Listen());
    TRawClient c, intruder;
    c.Send(Rrq("f.bin"), rig.Port());
    const TDatagram d1 = c.Receive();
    QCOMPARE(d1.Block(), quint16(1));
    for (int i = 0; i < copies; ++i)
        intruder.Send(stray, d1.Port);
    int answers = 0;
    // Counting stops at the first 300 ms without a packet, or at a packet that is not an ERROR.
    while (intruder.Receive(300).Opcode() == toError)
        ++answers;
    QVERIFY2(answers >= minAnswers && answers <= maxAnswers, qPrintable(QString::number(answers)));
    QVERIFY2(logged.size() <= 4, qPrintable(QString::number(logged.size())));
    // The transfer itself never noticed.
    c.Send(BuildTftpAck(1), d1.Port);
    const TDatagram d2 = c.Receive();
    QCOMPARE(d2.Block(), quint16(2));
    QCOMPARE(d1.Data.mid(4) + d2.Data.mid(4), data);
    c.Send(BuildTftpAck(2), d2.Port);
    QTRY_COMPARE(rig.Finished.size(), 1);
    QCOMPARE(rig.Finished.at(0).at(1).toBool(), true);
}

// A request to a broadcast address is answered from the address of the interface it came in
// on: a client would not take data from a broadcast address, nor could it answer one.
void TTftpRawTest::broadcastRequestIsServedFromTheInterfaceAddress()
{
    TTftpRig rig;
    const QByteArray data = rig.MakeFile(QStringLiteral("f.bin"), 300);
    QVERIFY(rig.Server.Listen(QHostAddress::AnyIPv4, 0, rig.Root()));
    QSignalSpy asked(&rig.Server, &TTftpServer::transferStarted);
    TRawClient c;
    c.Send(Rrq("f.bin"), rig.Port(), QHostAddress(QStringLiteral("127.255.255.255")));
    const TDatagram d1 = c.Receive();
    QCOMPARE(d1.Block(), quint16(1));
    QCOMPARE(d1.From, QHostAddress(QHostAddress::LocalHost));
    // 300 bytes fit in one short block, which is both first and last, so a single ACK finishes the
    // transfer.
    QCOMPARE(d1.Data.mid(4), data);
    QCOMPARE(asked.at(0).at(1).value<TTftpRequest>().Local, QHostAddress(QHostAddress::LocalHost));
    c.Send(BuildTftpAck(1), d1.Port);
    QTRY_COMPARE(rig.Finished.size(), 1);
    QCOMPARE(rig.Finished.at(0).at(1).toBool(), true);
}

// A client whose first answer is late sends its request again: still one transfer, one stream.
void TTftpRawTest::repeatedRequestStartsNoSecondTransfer()
{
    TTftpRig rig;
    rig.Server.SetTiming(Patient());
    const QByteArray data = rig.MakeFile(QStringLiteral("f.bin"), 600);
    QVERIFY(rig.Listen());
    TRawClient c;
    c.Send(Rrq("f.bin"), rig.Port());
    // Both requests leave from the same socket, so they share the address and port by which a
    // repeat can be recognised.
    c.Send(Rrq("f.bin"), rig.Port());
    const TDatagram d1 = c.Receive();
    QCOMPARE(d1.Block(), quint16(1));
    // The resend timer is at 5 s, so a second DATA 1 within 300 ms could only come from a second
    // transfer.
    QCOMPARE(c.Receive(300).Opcode(), quint16(0));
    c.Send(BuildTftpAck(1), d1.Port);
    const TDatagram d2 = c.Receive();
    QCOMPARE(d2.Block(), quint16(2));
    QCOMPARE(d1.Data.mid(4) + d2.Data.mid(4), data);
    c.Send(BuildTftpAck(2), d2.Port);
    QTRY_COMPARE(rig.Finished.size(), 1);
    QCOMPARE(rig.Started.size(), 1);
}

// A client that stops answering: the block is resent with growing gaps, then the transfer ends
// as failed and its socket and file are closed.
void TTftpRawTest::vanishedClientReleasesEverything()
{
    TTftpRig rig;
    TTftpTiming t;
    t.InitialRto = t.MinRto = TTftpMs(100);
    t.GiveUp = TTftpMs(1500);
    rig.Server.SetTiming(t);
    rig.MakeFile(QStringLiteral("f.bin"), 5000);
    QVERIFY(rig.Listen());
    TRawClient c;
    // Counted once the listener and the client exist but before the request, so the difference at
    // the end belongs to the transfer alone.
    const int before = OpenDescriptors();
    c.Send(Rrq("f.bin"), rig.Port());
    const TDatagram d1 = c.Receive();
    QCOMPARE(d1.Block(), quint16(1));
    int copies = 1;
    while (rig.Finished.isEmpty() && copies < 100) {
        // The 3 s wait is longer than the 1.5 s give-up time, so silence here means that the
        // server has stopped resending. The limit of 100 copies keeps the loop finite if it never
        // does.
        const TDatagram again = c.Receive(3000);
        if (again.Opcode() == 0)
            break;
        QCOMPARE(again.Block(), quint16(1));
        ++copies;
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.Finished.size(), 1, 5000);
    QCOMPARE(rig.Finished.at(0).at(1).toBool(), false);
    // A constant gap of 100 ms would give about 15 copies in 1.5 s, so the limit of 6 holds only
    // when the gaps grow. At least 2 shows that the block was resent at all.
    QVERIFY2(copies >= 2 && copies <= 6,
             qPrintable(QString::number(copies))); // resent, with gaps that grow
    QCOMPARE(OpenDescriptors(), before);
    QUdpSocket reuse;
    QVERIFY(reuse.bind(QHostAddress::LocalHost, d1.Port)); // the transfer's port is free again
}

void TTftpRawTest::badRequestsGetOneErrorOnly_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("code"); // -1: no answer at all

    QTest::newRow("write request") << BuildTftpRequest(toWrq, "new.bin", "octet") << 2;
    QTest::newRow("write over an existing file") << BuildTftpRequest(toWrq, "f.bin", "octet") << 2;
    QTest::newRow("empty datagram") << QByteArray() << 4;
    // The explicit length leaves out the NUL the compiler adds to the literal: 2 opcode bytes and
    // 5 name bytes make 7. The next row counts 8, so its name is terminated but no mode follows.
    QTest::newRow("unterminated name") << QByteArray("\0\1f.bin", 7) << 4;
    QTest::newRow("no mode") << QByteArray("\0\1f.bin\0", 8) << 4;
    QTest::newRow("mail mode") << BuildTftpRequest(toRrq, "f.bin", "mail") << 4;
    QTest::newRow("data to the request port") << QByteArray("\0\3\0\1abc", 7) << 4;
    QTest::newRow("ack to the request port") << BuildTftpAck(1) << 4;
    QTest::newRow("unknown opcode") << QByteArray("\0\x09xyz", 5) << 4;
    QTest::newRow("error to the request port") << BuildTftpError(0, "x") << -1;
    QTest::newRow("missing file") << Rrq("nope.bin") << 1;
    // This row and the next expect code 2, access violation, and not the 1 of a missing file: the
    // path itself is refused, whether or not something exists there.
    QTest::newRow("parent folder") << Rrq("../f.bin") << 2;
    QTest::newRow("absolute path") << Rrq("/etc/hostname") << 2;
}

void TTftpRawTest::badRequestsGetOneErrorOnly()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, code);
    TTftpRig rig;
    const QByteArray data = rig.MakeFile(QStringLiteral("f.bin"), 100);
    QVERIFY(rig.Listen());
    TRawClient c;
    c.Send(datagram, rig.Port());
    if (code >= 0) {
        const TDatagram err = c.Receive();
        QCOMPARE(err.Opcode(), quint16(toError));
        QCOMPARE(int(err.Block()), code);
    }
    // One answer was taken above, or none for code -1, so any further packet means the server
    // answered twice or answered an error.
    QCOMPARE(c.Receive(300).Opcode(), quint16(0));
    QVERIFY(rig.Started.isEmpty());
    // The folder listing shows that a write request created nothing, and the comparison after it
    // that the existing file was not truncated or overwritten.
    QCOMPARE(QDir(rig.Root()).entryList(QDir::Files), QStringList{QStringLiteral("f.bin")});
    QCOMPARE(ReadAll(rig.Dir.filePath(QStringLiteral("f.bin"))), data);
}

// The owner's port-69 socket hands requests over; the owner grants or refuses each one
// through Grant, from its own thread.
void TTftpRawTest::ownerDecidesRequestsItReceived()
{
    // This server never listens. Requests reach it only through HandleRequestDatagram, and each
    // one waits for a Grant with the id its signal carried.
    TTftpServer server;
    QSignalSpy asked(&server, &TTftpServer::readRequest);
    QSignalSpy finished(&server, &TTftpServer::transferFinished);
    QUdpSocket port69;
    // A port picked by the system stands in for 69, which usually needs privileges to bind.
    QVERIFY(port69.bind(QHostAddress::LocalHost, 0));
    const QByteArray image = NoiseBytes(1300, 3);
    TRawClient c, refused;
    c.Send(Rrq("fw.img", {{"tsize", "0"}, {"blksize", "1024"}}), port69.localPort());
    refused.Send(Rrq("fw.img"), port69.localPort());
    // One wake-up may cover both datagrams, so the inner loop drains the socket and the outer one
    // waits again only while fewer than two were handed over.
    for (int handed = 0; handed < 2;) {
        QVERIFY(port69.hasPendingDatagrams() || port69.waitForReadyRead(5000));
        while (port69.hasPendingDatagrams()) {
            QByteArray d(int(port69.pendingDatagramSize()), '\0');
            QHostAddress peer;
            quint16 peerPort = 0;
            port69.readDatagram(d.data(), d.size(), &peer, &peerPort);
            server.HandleRequestDatagram(d, peer, peerPort, QHostAddress::LocalHost);
            ++handed;
        }
    }
    QTRY_COMPARE(asked.size(), 2);
    for (const QList<QVariant> &a : asked) {
        const auto req = a.at(1).value<TTftpRequest>();
        QCOMPARE(req.FileName, QStringLiteral("fw.img"));
        QCOMPARE(req.Local, QHostAddress(QHostAddress::LocalHost));
        // The two requests name the same file and may be reported in either order, so the client's
        // port tells them apart.
        if (req.PeerPort == c.Sock.localPort())
            server.Grant(a.at(0).toULongLong(), TTftpGrant::Bytes(image, 4));
        else
            server.Grant(a.at(0).toULongLong(), TTftpGrant::Refuse(2, QStringLiteral("Not yours")));
    }
    const TDatagram err = refused.Receive();
    QCOMPARE(err.Opcode(), quint16(toError));
    QCOMPARE(err.Data, BuildTftpError(2, "Not yours"));

    const TDatagram oack = c.Receive();
    QCOMPARE(oack.Opcode(), quint16(toOack));
    std::vector<std::pair<QByteArray, QByteArray>> opts;
    QVERIFY(ParseTftpOack(oack.Data.constData(), std::size_t(oack.Data.size()), opts));
    // The client asked with tsize 0, and the answer carries the real size: 1300 bytes less the 4
    // skipped at the front, 1296. The comparison depends on order, and blksize comes first here
    // although the request put tsize first.
    QCOMPARE(opts, (std::vector<std::pair<QByteArray, QByteArray>>{{"blksize", "1024"},
                                                                   {"tsize", "1296"}}));
    c.Send(BuildTftpAck(0), oack.Port);
    QByteArray got;
    // With blocks of 1024 bytes, 1296 splits into 1024 and 272, so the second block is short and
    // ends the transfer.
    for (quint16 b = 1; b <= 2; ++b) {
        const TDatagram d = c.Receive();
        QCOMPARE(d.Block(), b);
        QCOMPARE(d.Port, oack.Port);
        got += d.Data.mid(4);
        c.Send(BuildTftpAck(b), d.Port);
    }
    QCOMPARE(got, image.mid(4));
    // Two requests but one signal: the refused one never became a transfer.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), true);
}

QTEST_GUILESS_MAIN(TTftpRawTest)
#include "tst_tftp_raw.moc"
