// The TFTP pieces that need no socket: packet parsing and building, the per-transfer record
// driven with a made-up clock, and the root folder's path rules.

#include "fwup/uTftpPacket.h"
#include "fwup/uTftpRoot.h"
#include "fwup/uTftpSource.h"
#include "fwup/uTftpTransfer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// A packet from a char array; a length beyond the array is cut to it, so a miscounted
// length never reads past the array.
template <std::size_t N> QByteArray Raw(const char (&AData)[N], int ALen)
{
    // N counts the NUL that ends a string literal, so a length one above the written characters is
    // still within the array and adds that NUL to the packet.
    return QByteArray(AData, std::min(ALen, int(N)));
}

TTftpTime At(int AMs)
{
    // Counts from the clock's zero point, so the tests set the time themselves and nothing has to
    // wait.
    return TTftpTime{} + TTftpMs(AMs);
}

TTftpTiming Timing()
{
    // These values set the numbers the timing tests expect: the first resend after 500 ms, later
    // waits between 50 and 4000 ms, and the end after 30000 ms without progress.
    TTftpTiming t;
    t.InitialRto = TTftpMs(500);
    t.MinRto = TTftpMs(50);
    t.MaxRto = TTftpMs(4000);
    t.GiveUp = TTftpMs(30000);
    return t;
}

} // namespace

class TTftpProtocolTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parsesRequests_data();
    void parsesRequests();
    void buildsPackets();
    void printableEscapesNetworkBytes();
    void transferSendsBlocksInOrder_data();
    void transferSendsBlocksInOrder();
    void ackHandling_data();
    void ackHandling();
    void blockNumbersWrap();
    void windowGoesBackAfterGap();
    void resendBacksOffAndGivesUp();
    void resendFollowsRoundTrip();
    void rootKeepsRequestsInside_data();
    void rootKeepsRequestsInside();
    void netasciiConvertsAsItIsRead_data();
    void netasciiConvertsAsItIsRead();
    void netasciiServesFilesOfAnySize();
};

// -1 stands for an option that was not given or was left out. Refused rows are checked for their
// error code alone, so their other columns are fillers; accepted rows never have their error code
// checked.
void TTftpProtocolTest::parsesRequests_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("opcode");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("blksize");
    QTest::addColumn<qint64>("tsize");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("errorCode");

    QTest::newRow("plain rrq") << Raw("\0\1a.bin\0octet\0", 14) << true << 1 << QByteArray("a.bin")
                               << QByteArray("octet") << -1 << qint64(-1) << -1 << -1 << 0;
    // The mode is reported in lower case, so code that compares it needs just one spelling.
    QTest::newRow("mode any case") << Raw("\0\1a\0NetASCII\0", 13) << true << 1 << QByteArray("a")
                                   << QByteArray("netascii") << -1 << qint64(-1) << -1 << -1 << 0;
    // The literals are split before each digit that follows a NUL. Written in one piece, the NUL
    // and 1468 would be read as the octal escape \014 followed by 68.
    QTest::newRow("all options, names in any case")
        << Raw("\0\1f\0octet\0BLKSIZE\0"
               "1468\0tsize\0"
               "0\0Timeout\0"
               "3\0windowsize\0"
               "32\0",
               58)
        << true << 1 << QByteArray("f") << QByteArray("octet") << 1468 << qint64(0) << 3 << 32 << 0;
    // A bad option does not make the request fail. Its value comes back as -1, as if the client
    // had not sent it, so the transfer can go on without that option.
    QTest::newRow("invalid option values are left out")
        << Raw("\0\1f\0octet\0blksize\0"
               "7\0timeout\0"
               "0\0windowsize\0"
               "x1\0tsize\0"
               "-1\0",
               58)
        << true << 1 << QByteArray("f") << QByteArray("octet") << -1 << qint64(-1) << -1 << -1 << 0;
    // 65464 is the largest block size the option allows, so this value is one too many. It is
    // dropped and not lowered to the maximum.
    QTest::newRow("blksize above the maximum left out")
        << Raw("\0\1f\0octet\0blksize\0"
               "65465\0",
               24)
        << true << 1 << QByteArray("f") << QByteArray("octet") << -1 << qint64(-1) << -1 << -1 << 0;
    QTest::newRow("first of a repeated option counts")
        << Raw("\0\1f\0octet\0blksize\0"
               "1024\0blksize\0"
               "2048\0",
               36)
        << true << 1 << QByteArray("f") << QByteArray("octet") << 1024 << qint64(-1) << -1 << -1
        << 0;
    // windowsize is the last string in the packet and no value follows it, so it comes back as -1
    // while the blksize before the padding keeps its 1024.
    QTest::newRow("padding and an option without value ignored")
        << Raw("\0\1f\0octet\0blksize\0"
               "1024\0\0\0\0windowsize\0",
               38)
        << true << 1 << QByteArray("f") << QByteArray("octet") << 1024 << qint64(-1) << -1 << -1
        << 0;
    // The length of 22 stops right after the digits and leaves out the literal's own NUL, so the
    // value has no end and must not be taken as 1024.
    QTest::newRow("unterminated option value ignored")
        << Raw("\0\1f\0octet\0blksize\0"
               "1024",
               22)
        << true << 1 << QByteArray("f") << QByteArray("octet") << -1 << qint64(-1) << -1 << -1 << 0;
    // A write request passes the parser with opcode 2. A caller has to look at Opcode before it
    // treats an accepted request as a read.
    QTest::newRow("write request parsed as such")
        << Raw("\0\2up\0octet\0", 11) << true << 2 << QByteArray("up") << QByteArray("octet") << -1
        << qint64(-1) << -1 << -1 << 0;
    QTest::newRow("empty") << QByteArray() << false << 0 << QByteArray() << QByteArray() << -1
                           << qint64(-1) << -1 << -1 << 4;
    QTest::newRow("opcode only") << Raw("\0\1", 2) << false << 0 << QByteArray() << QByteArray()
                                 << -1 << qint64(-1) << -1 << -1 << 4;
    QTest::newRow("unterminated file name") << Raw("\0\1abc", 5) << false << 0 << QByteArray()
                                            << QByteArray() << -1 << qint64(-1) << -1 << -1 << 4;
    QTest::newRow("empty file name") << Raw("\0\1\0octet\0", 9) << false << 0 << QByteArray()
                                     << QByteArray() << -1 << qint64(-1) << -1 << -1 << 4;
    QTest::newRow("no mode") << Raw("\0\1a\0", 4) << false << 0 << QByteArray() << QByteArray()
                             << -1 << qint64(-1) << -1 << -1 << 4;
    QTest::newRow("unterminated mode") << Raw("\0\1a\0octet", 9) << false << 0 << QByteArray()
                                       << QByteArray() << -1 << qint64(-1) << -1 << -1 << 4;
    // Well formed, but only octet and netascii are accepted as modes in these rows.
    QTest::newRow("mail mode") << Raw("\0\1a\0mail\0", 9) << false << 0 << QByteArray()
                               << QByteArray() << -1 << qint64(-1) << -1 << -1 << 4;
    QTest::newRow("data is no request") << Raw("\0\3\0\1abc", 7) << false << 0 << QByteArray()
                                        << QByteArray() << -1 << qint64(-1) << -1 << -1 << 4;
    // The literal is split because a hex escape takes in every hex digit that follows: the letter
    // a of the file name would become part of \x34.
    QTest::newRow("unknown opcode")
        << Raw("\x12\x34"
               "a\0octet\0",
               10)
        << false << 0 << QByteArray() << QByteArray() << -1 << qint64(-1) << -1 << -1 << 4;
}

void TTftpProtocolTest::parsesRequests()
{
    QFETCH(QByteArray, datagram);
    const TTftpParsedRequest r = ParseTftpRequest(datagram);
    // QTEST compares a value with the named column of the current row.
    QTEST(r.Ok, "ok");
    if (!r.Ok) {
        QTEST(int(r.ErrorCode), "errorCode");
        // A refusal must bring a text as well as a code, since an error packet carries both.
        QVERIFY(!r.ErrorText.isEmpty());
        return;
    }
    QTEST(int(r.Opcode), "opcode");
    QTEST(r.FileName, "file");
    QTEST(r.Mode, "mode");
    QTEST(r.Options.BlkSize, "blksize");
    QTEST(r.Options.TSize, "tsize");
    QTEST(r.Options.Timeout, "timeout");
    QTEST(r.Options.WindowSize, "window");
}

void TTftpProtocolTest::buildsPackets()
{
    // Numbers go out high byte first, whatever the byte order of the machine.
    QCOMPARE(BuildTftpAck(0xABCD), Raw("\0\4\xAB\xCD", 4));
    QCOMPARE(BuildTftpError(5, "Unknown transfer ID"), Raw("\0\5\0\5Unknown transfer ID\0", 24));
    // A NUL inside a message would cut it short at the peer.
    QCOMPARE(BuildTftpError(0, QByteArray("a\0b", 3)), Raw("\0\5\0\0a?b\0", 8));
    // The options appear in the order given, each name and value closed by its own NUL.
    QCOMPARE(BuildTftpOack({{"blksize", "1468"}, {"tsize", "9"}}), Raw("\0\6blksize\0"
                                                                       "1468\0tsize\0"
                                                                       "9\0",
                                                                       23));
    char buf[6] = {0, 0, 0, 0, 'x', 'y'};
    // Writes the four header bytes in place and leaves the payload behind them alone, as the x and
    // y show. 65535 is the largest block number that fits the field.
    PutTftpDataHeader(buf, 65535);
    QCOMPARE(Raw(buf, 6), Raw("\0\3\xFF\xFFxy", 6));

    quint16 block = 0, code = 0;
    QByteArray msg;
    QVERIFY(ParseTftpAck("\0\4\1\2", 4, block));
    QCOMPARE(block, quint16(0x0102));
    // Three bytes cannot hold a whole block number, so the packet is refused.
    QVERIFY(!ParseTftpAck("\0\4\1", 3, block));
    QVERIFY(ParseTftpError("\0\5\0\2no", 6, code, msg)); // message without its NUL
    QCOMPARE(code, quint16(2));
    QCOMPARE(msg, QByteArray("no"));
    std::vector<std::pair<QByteArray, QByteArray>> opts;
    QVERIFY(ParseTftpOack("\0\6tsize\0"
                          "12\0",
                          11, opts));
    QCOMPARE(opts.size(), std::size_t(1));
    QCOMPARE(opts[0].second, QByteArray("12"));
}

void TTftpProtocolTest::printableEscapesNetworkBytes()
{
    // The backslash is escaped too. Otherwise a name that contains the characters \x0a would look
    // the same as one with a real line feed.
    QCOMPARE(TftpPrintable(QByteArray("fw\x1b[2J\n\\x.bin")),
             QStringLiteral("fw\\x1b[2J\\x0a\\x5cx.bin"));
    // The limit counts the bytes taken from the input; the dots that mark the cut come on top of
    // it.
    QCOMPARE(TftpPrintable(QByteArray(10, 'a'), 4), QStringLiteral("aaaa..."));
}

void TTftpProtocolTest::transferSendsBlocksInOrder_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("blksize");
    QTest::addColumn<int>("window");
    QTest::addColumn<qint64>("blocks");
    QTest::addColumn<int>("lastLength");

    // The number of blocks is size / blksize + 1, rounded down, and the last block holds the
    // remainder. That remainder is 0 when the size is a multiple of the block size, and the empty
    // block then tells the peer that the file is over.
    QTest::newRow("empty: one empty block") << qint64(0) << 512 << 1 << qint64(1) << 0;
    QTest::newRow("1 byte") << qint64(1) << 512 << 1 << qint64(1) << 1;
    QTest::newRow("511") << qint64(511) << 512 << 1 << qint64(1) << 511;
    QTest::newRow("512: ends with an empty block") << qint64(512) << 512 << 1 << qint64(2) << 0;
    QTest::newRow("513") << qint64(513) << 512 << 1 << qint64(2) << 1;
    // 4700 = 9 * 512 + 92. With a window of 4 the plans are blocks 1 to 4, 5 to 8, and 9 to 10.
    QTest::newRow("window 4 over 10 blocks") << qint64(4700) << 512 << 4 << qint64(10) << 92;
    // 1048576 = 714 * 1468 + 424, so block 715 is the short one.
    QTest::newRow("blksize 1468 window 32") << qint64(1 << 20) << 1468 << 32 << qint64(715) << 424;
}

// A peer that acknowledges every window as it ends receives each block exactly once, in order.
void TTftpProtocolTest::transferSendsBlocksInOrder()
{
    QFETCH(qint64, size);
    QFETCH(int, blksize);
    QFETCH(int, window);
    TTftpTransfer t(size, blksize, window, false, Timing(), At(0));
    QTEST(t.BlockCount(), "blocks");
    QTEST(t.BlockLength(t.BlockCount()), "lastLength");
    qint64 next = 1, bytes = 0;
    TTftpSendPlan plan = t.Start(At(0));
    // The bound only stops a transfer that never finishes; the check after the loop then reports
    // it.
    for (int step = 1; step < 100000; ++step) {
        QVERIFY(!plan.Empty());
        // Each plan must begin right after the last block of the one before, which rules out gaps
        // as well as repeats. A plan may be shorter than the window but never longer.
        QCOMPARE(plan.First, next);
        QVERIFY(plan.Last - plan.First < window);
        for (qint64 b = plan.First; b <= plan.Last; ++b)
            bytes += t.BlockLength(b);
        next = plan.Last + 1;
        // The peer's ACK names the last block of the window, cut to 16 bits. OnAck then replaces
        // plan with the blocks to send next.
        const TTftpAckResult r = t.OnAck(TTftpTransfer::WireBlock(plan.Last), At(step), plan);
        if (r == TTftpAckResult::Finished)
            break;
        QCOMPARE(r, TTftpAckResult::Advanced);
    }
    QVERIFY(t.Finished());
    QCOMPARE(bytes, size);
    QCOMPARE(t.BlocksAcked(), t.BlockCount());
}

void TTftpProtocolTest::ackHandling_data()
{
    // A first of 0 with a last of -1 is an empty plan: nothing is to be sent. Duplicate and
    // unexpected ACKs must both leave it that way.
    QTest::addColumn<bool>("oack");
    QTest::addColumn<int>("ack");
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");

    // Lock-step transfer of 10 blocks, block 1 in flight.
    QTest::newRow("ack of the block in flight")
        << false << 1 << int(TTftpAckResult::Advanced) << qint64(2) << qint64(2);
    QTest::newRow("ack 0 without options: duplicate")
        << false << 0 << int(TTftpAckResult::Duplicate) << qint64(0) << qint64(-1);
    QTest::newRow("ack of a block not sent yet")
        << false << 2 << int(TTftpAckResult::Unexpected) << qint64(0) << qint64(-1);
    QTest::newRow("ack far ahead")
        << false << 40000 << int(TTftpAckResult::Unexpected) << qint64(0) << qint64(-1);
    // When options were accepted, block 0 stands for the OACK. Its ACK releases block 1, while an
    // ACK for block 1 makes no sense yet, as that block has not been sent.
    QTest::newRow("ack 0 answers the OACK")
        << true << 0 << int(TTftpAckResult::Advanced) << qint64(1) << qint64(1);
    QTest::newRow("ack 1 before the OACK is answered")
        << true << 1 << int(TTftpAckResult::Unexpected) << qint64(0) << qint64(-1);
}

void TTftpProtocolTest::ackHandling()
{
    QFETCH(bool, oack);
    QFETCH(int, ack);
    // 9 * 512 + 1 bytes make ten blocks, so no ACK in these rows can end the transfer.
    TTftpTransfer t(512 * 9 + 1, 512, 1, oack, Timing(), At(0));
    const TTftpSendPlan start = t.Start(At(0));
    // With options the first thing in flight is the OACK, counted as block 0; without them it is
    // data block 1.
    QCOMPARE(start.First, qint64(oack ? 0 : 1));
    QCOMPARE(start.Last, start.First);
    TTftpSendPlan plan;
    QTEST(int(t.OnAck(quint16(ack), At(1), plan)), "result");
    QTEST(plan.First, "first");
    QTEST(plan.Last, "last");
}

// The same ACK twice moves the transfer once: the second sends nothing (no doubling of the
// stream), and the wire number wraps from 65535 to 0 without losing count.
void TTftpProtocolTest::blockNumbersWrap()
{
    // 70000 is beyond 65536, so the wire number passes through 0 once and the last block travels
    // as 70000 - 65536 = 4464.
    const qint64 blocks = 70000;
    TTftpTransfer t(512 * (blocks - 1) + 7, 512, 1, false, Timing(), At(0));
    TTftpSendPlan plan = t.Start(At(0));
    for (qint64 b = 1; b < blocks; ++b) {
        QCOMPARE(plan.First, b);
        // At b = 65536 the ACK on the wire is 0, the same number that is a duplicate at the start
        // of a transfer. It has to count as progress here, so the meaning depends on the blocks in
        // flight.
        QCOMPARE(t.OnAck(TTftpTransfer::WireBlock(b), At(1), plan), TTftpAckResult::Advanced);
        TTftpSendPlan again;
        QCOMPARE(t.OnAck(TTftpTransfer::WireBlock(b), At(1), again), TTftpAckResult::Duplicate);
        QVERIFY(again.Empty());
    }
    QCOMPARE(plan.First, blocks);
    QCOMPARE(TTftpTransfer::WireBlock(65536), quint16(0));
    QCOMPARE(t.OnAck(TTftpTransfer::WireBlock(blocks), At(2), plan), TTftpAckResult::Finished);
}

// RFC 7440: a peer that got a window only up to a gap acknowledges the last block before it;
// the next window starts right after that block.
void TTftpProtocolTest::windowGoesBackAfterGap()
{
    TTftpTransfer t(512 * 100, 512, 8, true, Timing(), At(0));
    // The OACK goes out alone; the window of 8 opens only when its ACK arrives.
    TTftpSendPlan plan = t.Start(At(0));
    QCOMPARE(plan.Last, qint64(0));
    QCOMPARE(t.OnAck(0, At(1), plan), TTftpAckResult::Advanced);
    QCOMPARE(plan.First, qint64(1));
    QCOMPARE(plan.Last, qint64(8));
    QCOMPARE(t.OnAck(8, At(2), plan), TTftpAckResult::Advanced);
    QCOMPARE(plan.First, qint64(9));
    QCOMPARE(plan.Last, qint64(16));
    // Blocks 9 to 16 are in flight and the peer has them up to 11. The new window is 12 to 19, and
    // it counts as a resend because 12 to 16 have been sent before.
    QCOMPARE(t.OnAck(11, At(3), plan), TTftpAckResult::Advanced);
    QCOMPARE(plan.First, qint64(12));
    QCOMPARE(plan.Last, qint64(19));
    QVERIFY(plan.Resend);
    // A late ACK for block 10 must not move the window back again, and it must clear the plan so
    // that the caller does not send the previous one twice.
    QCOMPARE(t.OnAck(10, At(4), plan), TTftpAckResult::Unexpected); // older than the last ACK
    QVERIFY(plan.Empty());
}

// Silence: the blocks in flight go again after the resend time, which doubles each time up to
// the maximum; after the give-up time without progress the transfer is over.
void TTftpProtocolTest::resendBacksOffAndGivesUp()
{
    TTftpTransfer t(512 * 20, 512, 4, false, Timing(), At(0));
    TTftpSendPlan plan = t.Start(At(0));
    // No round trip has been measured yet, so the first wait is the initial value.
    QCOMPARE(t.Deadline(), At(500));
    QVERIFY(t.OnTimeout(At(500), plan));
    QCOMPARE(plan.First, qint64(1));
    QCOMPARE(plan.Last, qint64(4));
    QVERIFY(plan.Resend);
    // The timeout at 500 doubles the wait to 1000 ms, so the next deadline is 1500.
    QCOMPARE(t.Deadline(), At(1500));
    int now = 1500, resends = 1;
    QList<int> gaps{1000};
    // Jumps from deadline to deadline, which are 1500, 3500, 7500 and then every 4000 up to 27500.
    // The next would be 31500 but is cut to the give-up time of 30000, where OnTimeout returns
    // false and ends the loop.
    while (t.OnTimeout(At(now), plan)) {
        const int next = int((t.Deadline() - TTftpTime{}) / TTftpMs(1));
        gaps << next - now;
        now = next;
        // Stops the loop if the transfer should never give up.
        QVERIFY(++resends < 50);
    }
    QCOMPARE(gaps.mid(0, 4), (QList<int>{1000, 2000, 4000, 4000}));
    QCOMPARE(now, 30000); // the last wait ends exactly at the give-up time
    // Progress starts the give-up time anew.
    TTftpTransfer u(512 * 20, 512, 1, false, Timing(), At(0));
    u.Start(At(0));
    QVERIFY(u.OnTimeout(At(29000), plan));
    // The ACK at 29500 moves the give-up time from 30000 to 59500. That is why the timeout at
    // 58000 still resends and the one at 59500 ends the transfer.
    QCOMPARE(u.OnAck(1, At(29500), plan), TTftpAckResult::Advanced);
    QVERIFY(u.OnTimeout(At(58000), plan));
    QVERIFY(!u.OnTimeout(At(59500), plan));
}

// The resend time follows the measured round trip, never below the minimum; an ACK for resent
// blocks gives no sample (it may answer either copy).
void TTftpProtocolTest::resendFollowsRoundTrip()
{
    TTftpTransfer t(512 * 1000, 512, 1, false, Timing(), At(0));
    TTftpSendPlan plan = t.Start(At(0));
    int now = 0;
    for (qint64 b = 1; b <= 20; ++b) {
        now += 200;
        QCOMPARE(t.OnAck(TTftpTransfer::WireBlock(b), At(now), plan), TTftpAckResult::Advanced);
    }
    // After twenty steady round trips of 200 ms the wait must cover the round trip but stay within
    // twice its length.
    QVERIFY(t.Rto() >= TTftpMs(200) && t.Rto() <= TTftpMs(400));
    for (qint64 b = 21; b <= 60; ++b) {
        now += 1;
        t.OnAck(TTftpTransfer::WireBlock(b), At(now), plan);
    }
    // Forty round trips of 1 ms pull the estimate far below 50 ms, and the minimum holds it there.
    QCOMPARE(t.Rto(), TTftpMs(50));
    QVERIFY(t.OnTimeout(At(now + 50), plan));
    // A timeout doubles the wait in use, here the minimum of 50.
    QCOMPARE(t.Rto(), TTftpMs(100));
    QCOMPARE(t.OnAck(61, At(now + 3000), plan), TTftpAckResult::Advanced);
    // The ACK came 3000 ms after the timeout. Had that been taken as a round trip, the wait would
    // have grown well beyond 50; the progress also undoes the doubling.
    QCOMPARE(t.Rto(), TTftpMs(50));
}

void TTftpProtocolTest::rootKeepsRequestsInside_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("code");

    // The code counts for refused names only. Code 1 means not found, which covers a folder as
    // well, and code 2 means the name leads out of the root.
    QTest::newRow("file") << "fw.bin" << true << 0;
    QTest::newRow("file in a folder") << "sub/fw.bin" << true << 0;
    QTest::newRow("link inside the root") << "inside-link" << true << 0;
    QTest::newRow("missing") << "nope.bin" << false << 1;
    QTest::newRow("folder") << "sub" << false << 1;
    QTest::newRow("absolute path") << "/etc/passwd" << false << 2;
    QTest::newRow("parent") << "../secret" << false << 2;
    // Starts in a folder that exists inside the root, so looking only at the beginning of the name
    // would not catch it.
    QTest::newRow("parent inside") << "sub/../../secret" << false << 2;
    QTest::newRow("link out of the root") << "outside-link" << false << 2;
    QTest::newRow("folder link out of the root") << "outdir/secret" << false << 2;
}

void TTftpProtocolTest::rootKeepsRequestsInside()
{
    QFETCH(QString, name);
    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/root");
    // mkpath creates the missing parents too, so this one call makes both the root and its
    // subfolder.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
    for (const QString &f : {root + QStringLiteral("/fw.bin"), root + QStringLiteral("/sub/fw.bin"),
                             tmp.path() + QStringLiteral("/secret")}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QVERIFY(QFile::link(root + QStringLiteral("/fw.bin"), root + QStringLiteral("/inside-link")));
    QVERIFY(QFile::link(tmp.path() + QStringLiteral("/secret"),
                        root + QStringLiteral("/outside-link")));
    // Points at the folder that holds the root, so outdir/secret contains no parent step and names
    // an existing file, yet leads outside. Only resolving the links can show that.
    QVERIFY(QFile::link(tmp.path(), root + QStringLiteral("/outdir")));

    const TTftpGrant g = TftpGrantUnderRoot(root, name);
    QTEST(g.Allowed, "allowed");
    if (g.Allowed)
        QVERIFY(g.Path.startsWith(QFileInfo(root).canonicalFilePath() + QLatin1Char('/')));
    else
        QTEST(int(g.ErrorCode), "code");
}

namespace {

QByteArray Netascii(const QByteArray &ARaw)
{
    // Converts in one simple pass to give the expected text for the tests below. Each byte is
    // judged alone: a raw CR LF becomes CR NUL CR LF, four bytes for two, and is not kept as one
    // line end.
    QByteArray out;
    for (const char c : ARaw) {
        if (c == '\n')
            out += "\r\n";
        else if (c == '\r')
            out += QByteArray("\r\0", 2);
        else
            out += c;
    }
    return out;
}

// Text with line ends of every kind, CR LF pairs split across block edges and a CR at the end.
QByteArray MixedText(int ALines)
{
    QByteArray text;
    for (int i = 0; i < ALines; ++i) {
        // Line lengths run from 0 to 12 and the line ends change in a cycle of three, so the
        // conversions land at shifting places within the blocks.
        text += QByteArray(i % 13, char('a' + i % 26));
        text += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
    }
    // A CR as the last byte makes the converted text end with its NUL, which is lost if the end of
    // the input is handled too early.
    return text + '\r';
}

} // namespace

void TTftpProtocolTest::netasciiConvertsAsItIsRead_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("blkSize");
    QTest::addColumn<int>("offset");
    // With blocks of 7 bytes the two bytes of a converted line end often fall into different
    // blocks.
    QTest::newRow("bytes, odd blocks") << false << 300 << 7 << 0;
    // The first four bytes are skipped before conversion, so they count neither in the size nor in
    // the read positions.
    QTest::newRow("bytes after a tag") << false << 50 << 8 << 4;
    // More than the read-ahead, so blocks straddle its refills.
    QTest::newRow("file, 512-byte blocks") << true << 60000 << 512 << 0;
    QTest::newRow("empty") << false << 0 << 512 << 0;
}

// Blocks read in order, each window read again from an earlier block as a resend does: always
// the converted text, whatever the order.
void TTftpProtocolTest::netasciiConvertsAsItIsRead()
{
    QFETCH(bool, fromFile);
    QFETCH(int, lines);
    QFETCH(int, blkSize);
    QFETCH(int, offset);
    // MixedText(0) would still return its closing CR, so the empty row has to go round it.
    const QByteArray raw = QByteArray(offset, 'T') + (lines > 0 ? MixedText(lines) : QByteArray());
    const QByteArray expected = Netascii(raw.mid(offset));
    QTemporaryDir dir;
    TTftpSource src;
    quint16 code = 0;
    QString error;
    if (fromFile) {
        QFile f(dir.filePath(QStringLiteral("t.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(raw) == raw.size());
        f.close();
        QVERIFY(src.OpenFile(f.fileName(), offset, code, error));
    } else {
        QVERIFY(src.OpenData(raw, offset, code, error));
    }
    // From here on Size and the positions given to Read count converted bytes, not bytes of the
    // source.
    QVERIFY2(src.ToNetascii(code, error), qPrintable(error));
    QCOMPARE(src.Size(), qint64(expected.size()));
    QByteArray got;
    QByteArray block(blkSize, '\0');
    // Includes the short or empty last block, as in a transfer: an empty text has one block of
    // length 0.
    const qint64 blocks = expected.size() / blkSize + 1;
    for (qint64 b = 0; b < blocks; ++b) {
        // Whole blocks until the last, which has only what remains, so Read is never asked here
        // for more than there is.
        const int len = int(std::min<qint64>(blkSize, expected.size() - b * blkSize));
        QVERIFY(src.Read(b * blkSize, block.data(), len));
        got += block.left(len);
        if (b % 5 == 4) { // a window of four goes again
            // At b = 4 this goes back to block 1, and the next turn reads block 5. The source must
            // therefore cope with a step back and with the jump forward after it. Blocks before b
            // are full ones, so the whole block size can be read.
            const qint64 back = b - 3;
            QVERIFY(src.Read(back * blkSize, block.data(), blkSize));
            QCOMPARE(block, expected.mid(int(back * blkSize), blkSize));
        }
    }
    QCOMPARE(got, expected);
    // Asks for two bytes where one is left. The read must fail as a whole and not deliver the one
    // byte it could.
    QVERIFY(!src.Read(expected.size() - 1, block.data(), 2)); // nothing past the end
}

// Conversion no longer holds the text in memory, so size is no reason to refuse netascii.
void TTftpProtocolTest::netasciiServesFilesOfAnySize()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("big.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(40 * 1024 * 1024)); // sparse: reads as NUL bytes
    // Puts the only line feed near the end, in the last three bytes, so the whole file has to be
    // gone through to learn its converted size.
    QVERIFY(f.seek(f.size() - 3) && f.write("a\nb") == 3);
    f.close();
    TTftpSource src;
    quint16 code = 0;
    QString error;
    QVERIFY(src.OpenFile(f.fileName(), 0, code, error));
    QVERIFY2(src.ToNetascii(code, error), qPrintable(error));
    // One line feed became two bytes and the NULs stay as they are, so the text grows by exactly
    // one.
    QCOMPARE(src.Size(), f.size() + 1);
    char tail[5] = {};
    // Reads the end straight away, without the 40 MiB before it having been asked for. The five
    // bytes are the last NUL of the empty stretch, then a, CR, LF and b.
    QVERIFY(src.Read(src.Size() - 5, tail, 5));
    QCOMPARE(QByteArray(tail, 5), QByteArray("\0a\r\nb", 5));
}

QTEST_GUILESS_MAIN(TTftpProtocolTest)
#include "tst_tftp_protocol.moc"
