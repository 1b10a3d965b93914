#include "fwup/uTftpTransfer.h"

#include <algorithm>
#include <cmath>

TTftpTransfer::TTftpTransfer(qint64 ASize, int ABlkSize, int AWindow, bool AWithOack,
                             const TTftpTiming &ATiming, TTftpTime ANow)
    : FSize(ASize), FBlkSize(ABlkSize), FWindow(std::max(1, AWindow)),
      FBlockCount(ASize / ABlkSize + 1), FLastAcked(AWithOack ? -1 : 0),
      FLastSent(AWithOack ? -1 : 0), FTiming(ATiming), FStartTime(ANow), FLastSendTime(ANow),
      FLastProgress(ANow), FWindowSentAt(ANow), FRto(ATiming.InitialRto)
{
}

int TTftpTransfer::BlockLength(qint64 ABlock) const
{
    const qint64 left = FSize - BlockOffset(ABlock);
    return static_cast<int>(std::clamp<qint64>(left, 0, FBlkSize));
}

TTftpSendPlan TTftpTransfer::Start(TTftpTime ANow)
{
    return PlanFrom(FLastAcked + 1, ANow, false);
}

// The blocks after the last acknowledged one, up to a window: after a gap reported by the peer
// (RFC 7440 §4: it acknowledges the last block it got in order) this resends from there.
TTftpSendPlan TTftpTransfer::PlanFrom(qint64 AFirst, TTftpTime ANow, bool AResend)
{
    TTftpSendPlan plan;
    plan.First = AFirst;
    // Block 0 (the option acknowledgement) goes alone: the window opens with ACK 0.
    plan.Last = AFirst == 0 ? 0 : std::min(FLastAcked + FWindow, FBlockCount);
    plan.Resend = AResend;
    if (plan.Empty())
        return plan;
    if (!AResend || plan.Last > FLastSent) {
        FWindowSentAt = ANow;
        FResent = AResend;
    } else {
        FResent = true;
    }
    FBlocksSent += plan.Last - plan.First + 1;
    if (plan.First <= FLastSent)
        FBlocksResent += std::min(plan.Last, FLastSent) - plan.First + 1;
    FLastSent = std::max(FLastSent, plan.Last);
    FLastSendTime = ANow;
    return plan;
}

void TTftpTransfer::Sample(TTftpTime ANow)
{
    const double rtt = std::chrono::duration<double, std::milli>(ANow - FWindowSentAt).count();
    if (!FHaveRtt) {
        FSrttMs = rtt;
        FRttVarMs = rtt / 2;
        FHaveRtt = true;
    } else {
        FRttVarMs = 0.75 * FRttVarMs + 0.25 * std::fabs(FSrttMs - rtt);
        FSrttMs = 0.875 * FSrttMs + 0.125 * rtt;
    }
    const auto rto = TTftpMs(static_cast<qint64>(std::ceil(FSrttMs + 4 * FRttVarMs)));
    FRto = std::clamp(rto, FTiming.MinRto, FTiming.MaxRto);
}

TTftpAckResult TTftpTransfer::OnAck(quint16 AWireBlock, TTftpTime ANow, TTftpSendPlan &APlan)
{
    APlan = {};
    if (Finished())
        return TTftpAckResult::Unexpected;
    // The only blocks an ACK can name are those in flight, (FLastAcked, FLastSent]; the wire
    // number wraps at 65536, the window never spans that far.
    const qint64 base = std::max<qint64>(FLastAcked, 0);
    const qint64 delta = (AWireBlock - WireBlock(base)) & 0xFFFF;
    if (FLastAcked < 0 && AWireBlock == 0) {
        // ACK 0 answers the option acknowledgement.
    } else if (delta == 0) {
        return TTftpAckResult::Duplicate;
    } else if (base + delta > FLastSent) {
        return TTftpAckResult::Unexpected;
    }
    const qint64 acked = FLastAcked < 0 ? 0 : base + delta;
    if (!FResent && acked == FLastSent)
        Sample(ANow);
    else if (FHaveRtt)
        FRto = std::clamp(TTftpMs(static_cast<qint64>(std::ceil(FSrttMs + 4 * FRttVarMs))),
                          FTiming.MinRto, FTiming.MaxRto);
    FLastAcked = acked;
    FLastProgress = ANow;
    if (Finished())
        return TTftpAckResult::Finished;
    // When the peer acknowledged part of what is in flight, what follows is missing there: the
    // window is sent again from the block after the acknowledged one.
    const bool gap = FLastAcked < FLastSent;
    APlan = PlanFrom(FLastAcked + 1, ANow, gap);
    return TTftpAckResult::Advanced;
}

bool TTftpTransfer::OnTimeout(TTftpTime ANow, TTftpSendPlan &APlan)
{
    APlan = {};
    if (Finished() || ANow - FLastProgress >= FTiming.GiveUp)
        return false;
    FRto = std::min(FRto * 2, FTiming.MaxRto);
    APlan = PlanFrom(FLastAcked + 1, ANow, true);
    return true;
}

TTftpTime TTftpTransfer::Deadline() const
{
    return std::min(FLastSendTime + FRto, FLastProgress + FTiming.GiveUp);
}
