#pragma once
// One read transfer's progress: which blocks the peer has, what to send next, when to resend.
// No sockets and no clock of its own: every step takes "now", so it is driven the same way by
// the server's loop and by tests.

#include <QtGlobal>
#include <chrono>

using TTftpClock = std::chrono::steady_clock;
using TTftpTime = TTftpClock::time_point;
using TTftpMs = std::chrono::milliseconds;

// Retransmission timing. The resend interval follows the measured round trip (smoothed as TCP
// does), within [MinRto, MaxRto], doubling on each resend of the same blocks; a transfer with no
// progress for GiveUp ends.
struct TTftpTiming
{
    TTftpMs InitialRto{500};
    TTftpMs MinRto{50};
    TTftpMs MaxRto{5000};
    TTftpMs GiveUp{30000};
};

// Blocks to put on the wire: [First, Last] in absolute numbers (never wrapped). Block 0 stands
// for the option acknowledgement; it is never part of a range with data blocks.
struct TTftpSendPlan
{
    qint64 First = 0;
    qint64 Last = -1;
    bool Resend = false;

    bool Empty() const { return Last < First; }
};

enum class TTftpAckResult
{
    Advanced,   // new blocks acknowledged; the plan says what to send
    Finished,   // the last block is acknowledged
    Duplicate,  // the block acknowledged before: nothing is sent again (no sorcerer's apprentice)
    Unexpected, // a block not sent yet, or long gone: ignored
};

class TTftpTransfer
{
public:
    // ASize bytes in blocks of ABlkSize, AWindow blocks in flight; AWithOack: the transfer opens
    // with an option acknowledgement that the peer answers with ACK 0.
    TTftpTransfer(qint64 ASize, int ABlkSize, int AWindow, bool AWithOack,
                  const TTftpTiming &ATiming, TTftpTime ANow);

    // The first packets to send.
    TTftpSendPlan Start(TTftpTime ANow);
    TTftpAckResult OnAck(quint16 AWireBlock, TTftpTime ANow, TTftpSendPlan &APlan);
    // Called when Deadline() has passed: the blocks to send again, or false when the peer has
    // been silent for too long and the transfer is over.
    bool OnTimeout(TTftpTime ANow, TTftpSendPlan &APlan);

    TTftpTime Deadline() const;
    bool Finished() const { return FLastAcked >= FBlockCount; }

    qint64 BlockCount() const { return FBlockCount; }
    qint64 BlocksAcked() const { return FLastAcked > 0 ? FLastAcked : 0; }
    int BlkSize() const { return FBlkSize; }
    int Window() const { return FWindow; }
    TTftpMs Rto() const { return FRto; }
    TTftpTime StartTime() const { return FStartTime; }
    // Packets put on the wire so far, and how many of them were copies of earlier ones.
    qint64 BlocksSent() const { return FBlocksSent; }
    qint64 BlocksResent() const { return FBlocksResent; }

    static quint16 WireBlock(qint64 ABlock) { return static_cast<quint16>(ABlock & 0xFFFF); }
    // Byte offset and payload length of data block ABlock (1-based).
    qint64 BlockOffset(qint64 ABlock) const { return (ABlock - 1) * FBlkSize; }
    int BlockLength(qint64 ABlock) const;

private:
    TTftpSendPlan PlanFrom(qint64 AFirst, TTftpTime ANow, bool AResend);
    void Sample(TTftpTime ANow);

    qint64 FSize;
    int FBlkSize;
    int FWindow;
    qint64 FBlockCount; // data blocks; the last is shorter than FBlkSize, possibly empty
    qint64 FLastAcked;  // -1 while the option acknowledgement waits for ACK 0
    qint64 FLastSent;
    TTftpTiming FTiming;
    TTftpTime FStartTime;
    TTftpTime FLastSendTime;
    TTftpTime FLastProgress;
    TTftpTime FWindowSentAt; // first transmission of the blocks in flight, for round-trip samples
    bool FResent = false;    // blocks in flight were resent: their ACK gives no sample (Karn)
    bool FHaveRtt = false;
    double FSrttMs = 0;
    double FRttVarMs = 0;
    TTftpMs FRto;
    qint64 FBlocksSent = 0;
    qint64 FBlocksResent = 0;
};
