/*
 * Drives an upgrade through three steps: wait for the BOOTP request, answer it and wait for the
 * read request, then follow the transfer. Start validates the input and StartUp registers the
 * object, after which the server's Handle calls and the one-second OnTick move it along. Two
 * stopwatches time the waits, while FbTransferring and FiGrantedId tie later transfer events to
 * this attempt. An error shown through ShowStep ends the attempt in setBEnable, where a successful
 * end and Close arrive too.
 */
#include "fwup/uFwUpWorkflow.h"

#include "base/uPublic.h"
#include "fwup/uFwUpResStr.h"
#include "store/uSettings.h"
#include "transport/uReach.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <cstring>

TFwUpWorkflow::TFwUpWorkflow(std::shared_ptr<ISubject_FwUp> AFwUpSvr)
    : FFwUpSvr(std::move(AFwUpSvr)), FiWaitSeconds(GIniFwUp.FwUpWaitSec())
{
    // The timer runs for the object's whole life; a tick does nothing while both stopwatches are
    // invalid.
    TimerGlb.setInterval(1000);
    connect(&TimerGlb, &QTimer::timeout, this, &TFwUpWorkflow::OnTick);
    TimerGlb.start();
}

TFwUpWorkflow::~TFwUpWorkflow() = default;

QString TFwUpWorkflow::StepName(int AiIndex)
{
    switch (AiIndex) {
    case 0:
        return GetResStr(resFwUp1EnterState);
    case 1:
        return GetResStr(resFwUp2VerifyInfo);
    case 2:
        return GetResStr(resFwUp3TransferFile);
    default:
        return QString();
    }
}

TFwUpWorkflow::TStep TFwUpWorkflow::Step(int AiIndex) const
{
    return AiIndex >= 0 && AiIndex < CStepCount ? FSteps[size_t(AiIndex)] : TStep{};
}

QString TFwUpWorkflow::StepCaption(int AiIndex) const
{
    const TStep step = Step(AiIndex);
    // The two-argument arg fills both places in one pass, so a percent sign in the note is not
    // taken for a placeholder.
    return step.Note.isEmpty() ? StepName(AiIndex)
                               : QStringLiteral("%1%2").arg(StepName(AiIndex),
                                                            QStringLiteral("(%1)").arg(step.Note));
}

void TFwUpWorkflow::ShowStep(int AiIndex, const QString &AsNote, bool AbIsError)
{
    if (AiIndex < 0 || AiIndex >= CStepCount)
        return;
    FSteps[size_t(AiIndex)] = TStep{AsNote, AbIsError};
    Q_EMIT stepChanged(AiIndex);
    // An error ends the attempt here, so callers need not stop the waits themselves.
    if (AbIsError)
        setBEnable(false);
}

void TFwUpWorkflow::setBEnable(bool AValue)
{
    // True only on the change from enabled to disabled. Repeated calls with false still emit
    // enableChanged, but attemptEnded goes out once per attempt, after the waits and the transfer
    // flag are cleared.
    const bool ended = FbEnable && !AValue;
    FbEnable = AValue;
    if (!AValue) {
        SwWaitBootp.invalidate();
        SwWaitTftp.invalidate();
        FbTransferring = false;
    }
    Q_EMIT enableChanged(AValue);
    if (ended)
        Q_EMIT attemptEnded(FbSucceeded);
}

void TFwUpWorkflow::ParamInit(const QString &AsFileName, const QString &AsMac,
                              const QString &AsDevIp, const QString &AsSvrIp, int AiBindingIndex)
{
    FsFileName = AsFileName;
    FsDevMac = AsMac;
    FsDevIp = AsDevIp;
    FsSvrIp = AsSvrIp;
    FiBindingIndex = AiBindingIndex;
}

QString TFwUpWorkflow::CheckInput(const QString &AsFileName, const QString &AsMac,
                                  const QString &AsDevIp, const QString &AsSvrIp)
{
    // The first check that fails supplies the reason shown, so the order matters when several
    // inputs are bad.
    if (!IsMacStr(AsMac))
        return GetResStr(resFwUpBadMac);
    for (const QString &ip : {AsDevIp, AsSvrIp})
        if (!IsDottedIPv4(ip))
            return GetResStr(resFwUpBadIp).arg(ip);
    if (AsFileName.trimmed().isEmpty())
        return GetResStr(resFwUpNoFile);
    const QFileInfo info(AsFileName);
    if (!info.isFile())
        return GetResStr(resFwUpFileMissing).arg(AsFileName);
    if (info.size() < CFwTagSize)
        return GetResStr(resFwUpFileTooSmall).arg(info.size());
    // Said before anything starts: the module's broadcast BOOTP request would never arrive.
    return WhyNotOnSegment(AsSvrIp, AsDevIp);
}

bool TFwUpWorkflow::Start(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                          const QString &AsSvrIp, int AiBindingIndex)
{
    // The module is still fetching its file: that transfer decides its upgrade, and the
    // attempt that granted it goes on undisturbed.
    if (FFwUpSvr->TftpTransferRunning(AsDevIp)) {
        FsStartError = GetResStr(resFwUpStillSending).arg(AsDevIp);
        return false;
    }
    for (int i = 0; i < CStepCount; ++i)
        ShowStep(i, QString(), false);
    // Cleared before setBEnable can run below: a refused start that closes an earlier open attempt
    // passes this value to attemptEnded.
    FbSucceeded = false;
    // Leaving stops the server when no other upgrade is open; it starts again below.
    FFwUpSvr->UnregisterObserver(shared_from_this());
    const QString mac = StrRemove(AsMac, QStringLiteral(" ")).toUpper();
    FsStartError = CheckInput(AsFileName, mac, AsDevIp, AsSvrIp);
    if (FsStartError.isEmpty() && !FFwUpSvr->GetbServerActive() && !FFwUpSvr->StartServer())
        FsStartError = GetResStr(resFwUpSvrFailed);
    // StartUp returns only false, so the reason is worked out here. This object has already left
    // the server, so a match on the address belongs to another upgrade; otherwise the file could
    // not be opened or read.
    if (FsStartError.isEmpty() && !StartUp(AsFileName, mac, AsDevIp, AsSvrIp, AiBindingIndex))
        FsStartError = FFwUpSvr->ObserverDevIpExists(AsDevIp)
                           ? GetResStr(resFwUpDevBusy).arg(AsDevIp)
                           : GetResStr(resFwUpFileMissing).arg(AsFileName);
    if (!FsStartError.isEmpty()) {
        setBEnable(false);
        FFwUpSvr->UnregisterObserver(shared_from_this()); // releases the ports if no one is left
        return false;
    }
    setBEnable(true);
    SwWaitBootp.start();
    return true;
}

bool TFwUpWorkflow::StartUp(const QString &AsFileName, const QString &AsMac, const QString &AsDevIp,
                            const QString &AsSvrIp, int AiBindingIndex)
{
    // The observer interface also exposes StartUp directly, so it does not rely on Start having
    // checked the input.
    if (!CheckInput(AsFileName, AsMac, AsDevIp, AsSvrIp).isEmpty())
        return false;
    if (FFwUpSvr->ObserverDevIpExists(AsDevIp))
        return false;
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < CFwTagSize)
        return false;
    const QByteArray tag = file.read(CFwTagSize);
    if (tag.size() != CFwTagSize)
        return false;
    file.close();
    // Kept for comparison with the tag in the module's BOOTP request.
    FsFileFlag = tag;
    FiGrantedId = 0;
    ParamInit(AsFileName, AsMac, AsDevIp, AsSvrIp, AiBindingIndex);
    // Registering comes before the upgrade-mode datagram, so that a BOOTP request following it
    // finds this observer in place. ParamInit has to run earlier still, as the datagram is
    // addressed from the fields it fills.
    FFwUpSvr->RegisterObserver(shared_from_this());
    FFwUpSvr->TurnToUpMode(FsDevMac, FsDevIp, FiBindingIndex);
    GIniFwUp.setFwUpDevMac(FsDevMac);
    GIniFwUp.setFwUpDevIp(FsDevIp);
    GIniFwUp.setFwUpLoIp(FsSvrIp);
    GIniFwUp.setFwUpPath(FsFileName);
    GIniFwUp.setFwUpChkMac(FbNoChkMac);
    return true;
}

void TFwUpWorkflow::Close()
{
    // Disabling comes first, so an attempt still open announces its end before this object leaves
    // the server.
    setBEnable(false);
    FFwUpSvr->UnregisterObserver(shared_from_this());
}

void TFwUpWorkflow::HandleBootpPkt(const TBootpPacket &ABootpPkt, const TUdpBinding &ABinding)
{
    if (ABinding.PeerIP != QStringLiteral("0.0.0.0") || ABinding.PeerPort != CBootpClientPort)
        return;
    // Once the module fetches the file, a late repeat of its request must not restart the
    // wait for a read request under the running transfer.
    if (FbTransferring)
        return;
    if (!FbNoChkMac && BootpMacStr(ABootpPkt) != FsDevMac) {
        ShowStep(1, GetResStr(resMacNotMatch), false); // maybe another module's: wait on
        return;
    }
    // Unlike a foreign MAC, which leaves the wait running, a different tag ends the attempt.
    if (BootpFwTag(ABootpPkt) != FsFileFlag) {
        ShowStep(1, GetResStr(resFwTagNotMatch), true);
        return;
    }
    // A request repeated before the transfer begins passes through here again: it gets another
    // reply and the second wait restarts from zero.
    SwWaitBootp.invalidate();
    ShowStep(0, GetResStr(resSuccess), false);
    const QByteArray reply = BuildBootpReply(ABootpPkt, QHostAddress(FsDevIp).toIPv4Address(),
                                             QHostAddress(FsSvrIp).toIPv4Address());
    FFwUpSvr->RespondBootp(reply, ABinding.Index);
    SwWaitTftp.start();
}

// Claims a request by filling AGrant; the early returns leave it untouched.
void TFwUpWorkflow::HandleReadFile(const TTftpPeerInfo &PeerInfo, TFwUpGrant &AGrant)
{
    if (PeerInfo.PeerIP != FsDevIp)
        return;
    QFile file(FsFileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= CFwTagSize)
        return; // nothing to send: the wait for a read request goes on
    file.close();
    // Both waits stop, because a read request is accepted even if no BOOTP request was answered
    // before it.
    SwWaitBootp.invalidate();
    SwWaitTftp.invalidate();
    FbTransferring = true;
    FiGrantedId = PeerInfo.TransferId; // a repeated request replaces the earlier grant
    ShowStep(1, GetResStr(resSuccess), false);
    ShowStep(2, GetResStr(resPlsWait), false);
    AGrant.GrantAccess = true;
    AGrant.FileName = FsFileName;
    // The tag is not sent: with a 4-byte tag, a 1004-byte file leaves 1000 bytes to transfer.
    AGrant.Offset = CFwTagSize;
}

void TFwUpWorkflow::HandleTftpProgress(const TTftpPeerInfo &PeerInfo, qint64 AiBlocksAcked,
                                       qint64 AiBlocksTotal)
{
    if (FbTransferring && PeerInfo.PeerIP == FsDevIp && PeerInfo.TransferId == FiGrantedId)
        Q_EMIT progressChanged(AiBlocksAcked, AiBlocksTotal);
}

void TFwUpWorkflow::HandleTftpTransferComplete(bool Success, const TTftpPeerInfo &PeerInfo)
{
    // Only the end of the transfer this attempt granted decides it: not one of an earlier
    // attempt, nor one the module abandoned for a newer request.
    if (!FbTransferring || PeerInfo.PeerIP != FsDevIp || PeerInfo.TransferId != FiGrantedId)
        return;
    // Set first, because setBEnable passes it to attemptEnded. On failure ShowStep has already
    // disabled the attempt.
    FbSucceeded = Success;
    ShowStep(2, GetResStr(Success ? resSuccess : resFailure), !Success);
    setBEnable(false);
}

void TFwUpWorkflow::CountDown(QElapsedTimer &ASw, int AiStep)
{
    if (!ASw.isValid())
        return;
    // Whole seconds count, so zero is still displayed for a second: with a wait of 30, 30.5 s
    // elapsed gives r = 0 and 31 s gives -1, the time-out.
    const int s = int(ASw.elapsed() / 1000);
    const int r = FiWaitSeconds - s;
    if (r < 0) {
        ASw.invalidate();
        ShowStep(AiStep,
                 QStringLiteral("%1%2s,%3")
                     .arg(GetResStr(resOutTime))
                     .arg(FiWaitSeconds)
                     .arg(GetResStr(resFailure)),
                 true);
        return;
    }
    ShowStep(AiStep, QStringLiteral("%1s,%2").arg(r).arg(GetResStr(resPlsWaitMoment)), false);
}

void TFwUpWorkflow::OnTick()
{
    // A time-out here stops both stopwatches through ShowStep, so the next call then returns at
    // once.
    CountDown(SwWaitBootp, 0);
    CountDown(SwWaitTftp, 1);
}

QString TFwUpWorkflow::FailureCaption() const
{
    for (int i = 0; i < CStepCount; ++i)
        if (FSteps[size_t(i)].IsError)
            return StepCaption(i);
    return QString();
}
