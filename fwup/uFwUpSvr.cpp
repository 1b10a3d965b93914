/*
 * Runs the three UDP endpoints of the upgrade and passes what they receive to the registered
 * observers. A BOOTP datagram is parsed and handed to the observers, which can answer through
 * RespondBootp; a TFTP datagram goes to FTftp, which reports back through the callbacks set in the
 * constructor. FIpLst and FIfIndexes are parallel tables: a binding index is a position in both,
 * and IsIpChanged fills them. Ports and address source must be set before StartServer, which reads
 * them.
 */
#include "fwup/uFwUpSvr.h"

#include "base/uProFun.h"
#include "base/uPublic.h"
#include "fwup/uFwUpResStr.h"
#include "fwup/uFwUpTftpLink.h"
#include "fwup/uPktInfoSocket.h"
#include "transport/uUdpSvr.h" // resPortBeOccupied

#include <QHostAddress>
#include <algorithm>
#include <cerrno>

namespace {

// AIp is in host byte order, as QHostAddress expects.
QString IpText(quint32 AIp)
{
    return QHostAddress(AIp).toString();
}

quint32 IpValue(const QString &AsIp)
{
    // Gives 0 for text that is not an IPv4 address, so callers check the text first.
    return QHostAddress(AsIp).toIPv4Address();
}

} // namespace

TFwUpSvr::TFwUpSvr(QObject *AParent) : QObject(AParent), FAddressSource(&GetLocalIpList)
{
    // Every slot gets a socket here, so the other methods use FSockets without a null check.
    // Opening waits for StartServer.
    for (auto &sock : FSockets)
        sock = std::make_unique<TPktInfoSocket>(this);
    FSockets[epBootp]->setOnRead([this](const TPktInfoDatagram &d) { OnBootpDatagram(d); });
    FSockets[epTftp]->setOnRead([this](const TPktInfoDatagram &d) { OnTftpDatagram(d); });
    // Port 9 only sends: whatever arrives there is read and dropped.
    FSockets[epUpMode]->setOnRead([](const TPktInfoDatagram &) {});

    FTftp = std::make_unique<TFwUpTftpLink>();
    FTftp->setDecider([this](const TTftpPeerInfo &APeer) {
        DoLog(QStringLiteral("%1:%2 %3 %4")
                  .arg(APeer.PeerIP)
                  .arg(APeer.PeerPort)
                  .arg(GetResStr(resRequestFile), APeer.FileName),
              ltHint, QStringLiteral("TFTP"), haUnknow);
        // The enabled observers all receive this one grant by reference, in registration order, so
        // a later observer can overwrite the answer of an earlier one.
        TFwUpGrant grant;
        NotifyReadFile(APeer, grant);
        return grant;
    });
    FTftp->setOnProgress([this](const TTftpPeerInfo &APeer, qint64 AiAcked, qint64 AiTotal) {
        NotifyTftpProgress(APeer, AiAcked, AiTotal);
    });
    FTftp->setOnFinished([this](const TTftpPeerInfo &APeer, bool AbOk, const QString &AsError) {
        // The reason, when there is one, is logged before the result line, and the observers hear
        // of the end last.
        if (!AsError.isEmpty())
            DoLog(AsError, ltHint, QStringLiteral("TFTP"), haUnknow);
        DoLog(QStringLiteral("%1:%2 %3 %4")
                  .arg(APeer.PeerIP)
                  .arg(APeer.PeerPort)
                  .arg(GetResStr(resFwUp), GetResStr(AbOk ? resSuccess : resFailure)),
              ltHint, QStringLiteral("TFTP"), haUnknow);
        NotifyTftpTransferComplete(AbOk, APeer);
    });
    FTftp->setOnStatus(
        [this](const QString &AsText) { DoLog(AsText, ltHint, QStringLiteral("TFTP"), haUnknow); });
}

TFwUpSvr::~TFwUpSvr()
{
    // With no observers left, nothing raised during the teardown can call into one.
    FObservers.clear();
    // The engine goes first: its transfers may still ask this server for answers.
    FTftp.reset();
    StopServer();
}

// ---- observers --------------------------------------------------------------------------

void TFwUpSvr::RegisterObserver(const std::shared_ptr<IObserver_FwUp> &AIObserver)
{
    // Null is ignored, and so is a second registration, which would otherwise bring the observer
    // every notification twice.
    if (AIObserver &&
        std::find(FObservers.begin(), FObservers.end(), AIObserver) == FObservers.end())
        FObservers.push_back(AIObserver);
}

void TFwUpSvr::UnregisterObserver(const std::shared_ptr<IObserver_FwUp> &AIObserver)
{
    const auto it = std::find(FObservers.begin(), FObservers.end(), AIObserver);
    if (it != FObservers.end())
        FObservers.erase(it);
    // The ports are held only for observers: when the last one leaves they are closed. An observer
    // that was not registered changes nothing in the list.
    if (FObservers.empty())
        StopServer();
}

bool TFwUpSvr::ObserverDevIpExists(const QString &AsIp) const
{
    // Disabled observers count too, so an address stays taken while its observer is registered.
    return std::any_of(FObservers.begin(), FObservers.end(),
                       [&AsIp](const auto &AObs) { return AObs->GetDevIp() == AsIp; });
}

std::vector<std::shared_ptr<IObserver_FwUp>> TFwUpSvr::EnabledObservers() const
{
    // A copy: a handler may register or unregister observers while we walk.
    std::vector<std::shared_ptr<IObserver_FwUp>> enabled;
    // The copied shared pointers also keep each observer alive until the round of notifications
    // ends, even if a handler unregisters it.
    for (const auto &obs : FObservers)
        if (obs->bEnable())
            enabled.push_back(obs);
    return enabled;
}

void TFwUpSvr::NotifyBootpPkt(const TBootpPacket &ABootpPkt, const TUdpBinding &ABinding)
{
    // bEnable is asked again just before the call, because a handler earlier in this round may
    // have disabled a later observer. The other Notify methods do the same.
    for (const auto &obs : EnabledObservers())
        if (obs->bEnable())
            obs->HandleBootpPkt(ABootpPkt, ABinding);
}

void TFwUpSvr::NotifyReadFile(const TTftpPeerInfo &PeerInfo, TFwUpGrant &AGrant)
{
    for (const auto &obs : EnabledObservers())
        if (obs->bEnable())
            obs->HandleReadFile(PeerInfo, AGrant);
}

void TFwUpSvr::NotifyTftpTransferComplete(bool Success, const TTftpPeerInfo &PeerInfo)
{
    for (const auto &obs : EnabledObservers())
        if (obs->bEnable())
            obs->HandleTftpTransferComplete(Success, PeerInfo);
}

void TFwUpSvr::NotifyTftpProgress(const TTftpPeerInfo &PeerInfo, qint64 AiBlocksAcked,
                                  qint64 AiBlocksTotal)
{
    for (const auto &obs : EnabledObservers())
        if (obs->bEnable())
            obs->HandleTftpProgress(PeerInfo, AiBlocksAcked, AiBlocksTotal);
}

// ---- start and stop -----------------------------------------------------------------------

bool TFwUpSvr::IsIpChanged()
{
    QStringList now;
    FAddressSource(now);
    // The comparison includes the order: the same addresses in another order count as a change,
    // because binding indexes are positions in this list.
    if (now == FIpLst)
        return false;
    FIpLst = now;
    if (!now.isEmpty()) {
        // The sockets close on a new table, so StartServer opens them afresh. The interface
        // indexes are rebuilt with it, because BindingSendBufTo reads both lists at the same
        // position.
        StopServer();
        FIfIndexes = InterfaceIndexesOf(FIpLst);
    }
    return true;
}

bool TFwUpSvr::IsPortFree(quint16 AiPort)
{
    const qint64 pid = GetUdpPortOwnerPid(AiPort, FIpLst);
    // Anything but a positive process ID counts as free, so a failed open then gets the general
    // message in OpenEndpoint.
    if (pid <= 0)
        return true;
    DoLog(QStringLiteral("%1\r\nPort: %2\r\nProcess ID: %3\r\nPath: %4")
              .arg(GetResStr(resPortBeOccupied))
              .arg(AiPort)
              .arg(pid)
              .arg(GetProcessPath(pid)),
          ltWarn, QString(), haUnknow);
    return false;
}

quint16 TFwUpSvr::PortOf(TEndpoint AEndpoint) const
{
    switch (AEndpoint) {
    case epUpMode:
        return FPorts.UpMode;
    case epBootp:
        return FPorts.BootpServer;
    // Only epTftp should get here; epCount is the array size and not an endpoint.
    default:
        return FPorts.Tftp;
    }
}

bool TFwUpSvr::OpenEndpoint(TEndpoint AEndpoint)
{
    TPktInfoSocket &sock = *FSockets[AEndpoint];
    // An open socket is left as it is, so StartServer can be called again while the server runs.
    if (sock.IsOpen())
        return true;
    const quint16 port = PortOf(AEndpoint);
    int err = 0;
    QString error;
    if (sock.Open(port, &err, &error))
        return true;
    // Each failure gives one warning. A missing privilege gets the text with the remedy. For a
    // port in use, IsPortFree logs the holder itself and returns false, so the general text
    // appears only when no holder is found.
    if (err == EACCES || err == EPERM)
        DoLog(GetResStr(resFwUpPortDenied).arg(port), ltWarn, QString(), haUnknow);
    else if (err != EADDRINUSE || IsPortFree(port)) // in use: the port check names the holder
        DoLog(GetResStr(resFwUpPortFailed).arg(port).arg(error), ltWarn, QString(), haUnknow);
    return false;
}

bool TFwUpSvr::StartServer()
{
    // The ports are checked beforehand only after an address change. On other starts a conflict
    // shows up when OpenEndpoint fails.
    if (IsIpChanged()) {
        for (const TEndpoint ep : {epUpMode, epBootp, epTftp})
            if (!IsPortFree(PortOf(ep)))
                return false;
    }
    // Having no address is no failure: the sockets listen on the wildcard address, and SendBufTo
    // then sends unbound.
    if (FIpLst.isEmpty())
        DoLog(GetResStr(resFwUpNoAddress), ltHint, QString(), haUnknow);
    for (const TEndpoint ep : {epUpMode, epBootp, epTftp}) {
        if (!OpenEndpoint(ep)) {
            // The start is all or nothing: if port 69 fails after 9 and 67 have opened, those two
            // are closed again.
            StopServer();
            return false;
        }
    }
    Q_EMIT serverStarted();
    return true;
}

bool TFwUpSvr::StopServer()
{
    // One open socket is enough here, while GetbServerActive wants all three. The state is taken
    // before closing, since afterwards it could not be told, and a second stop emits no signal.
    const bool wasActive = std::any_of(std::begin(FSockets), std::end(FSockets),
                                       [](const auto &ASock) { return ASock->IsOpen(); });
    // Only the listening sockets close; the TFTP engine is not told, so TftpTransferRunning can
    // still be true afterwards.
    for (const TEndpoint ep : {epUpMode, epBootp, epTftp})
        FSockets[ep]->Close();
    if (wasActive)
        Q_EMIT serverStopped();
    return true;
}

bool TFwUpSvr::TftpTransferRunning(const QString &AsIp) const
{
    // FTftp is null once the destructor has reset it.
    return FTftp && FTftp->IsTransferring(AsIp);
}

void TFwUpSvr::setTftpTiming(const TTftpTiming &ATiming)
{
    FTftp->SetTiming(ATiming);
}

bool TFwUpSvr::GetbServerActive() const
{
    return std::all_of(std::begin(FSockets), std::end(FSockets),
                       [](const auto &ASock) { return ASock->IsOpen(); });
}

TRichEditCtrl *TFwUpSvr::CreatLogCtrl(TLogSink *ARichEdit)
{
    // The old control must go first: assigning alone would build the new one while the old one
    // still existed. The server owns the result, so the returned pointer lasts until the next call
    // or the server's end.
    FLogCtrl.reset();
    FLogCtrl = std::make_unique<TRichEditCtrl>(ARichEdit);
    FLogCtrl->setHeadFilter({htLineType, htWhois, htTime});
    FLogCtrl->setMsgFontSize(12);
    return FLogCtrl.get();
}

// ---- sending ----------------------------------------------------------------------------

void TFwUpSvr::BindingSendBufTo(TEndpoint AEndpoint, int AiBindingIndex, quint32 ADestIp,
                                quint16 ADestPort, const QByteArray &ABuffer)
{
    // An index outside the table gives source 0 and interface 0, which leaves the choice to the
    // routing table. The bound is checked on FIpLst alone, so FIfIndexes must be as long.
    const bool bound = AiBindingIndex >= 0 && AiBindingIndex < FIpLst.size();
    const quint32 src = bound ? IpValue(FIpLst.at(AiBindingIndex)) : 0;
    const int ifIndex = bound ? FIfIndexes[size_t(AiBindingIndex)] : 0;
    QString error;
    const QString whois = QStringLiteral("%1:%2 -> %3:%4")
                              .arg(bound ? FIpLst.at(AiBindingIndex) : QStringLiteral("0.0.0.0"))
                              .arg(PortOf(AEndpoint))
                              .arg(IpText(ADestIp))
                              .arg(ADestPort);
    if (!FSockets[AEndpoint]->SendTo(ABuffer, ADestIp, ADestPort, ifIndex, src, &error)) {
        DoLog(QStringLiteral("%1: %2").arg(whois, error), ltWarn, QString(), haUnknow);
        return;
    }
    DoLog(BytesToHexStr(ABuffer, QStringLiteral(" ")), ltTx, whois, haHex);
}

void TFwUpSvr::SendBufTo(TEndpoint AEndpoint, quint32 ADestIp, quint16 ADestPort,
                         const QByteArray &ABuffer, int AiBindingIndex)
{
    // With three addresses, index 1 sends one datagram and index -1 sends three, one from each
    // address. With an empty table one unbound datagram goes out.
    if (AiBindingIndex >= 0 && AiBindingIndex < FIpLst.size()) {
        BindingSendBufTo(AEndpoint, AiBindingIndex, ADestIp, ADestPort, ABuffer);
        return;
    }
    if (FIpLst.isEmpty()) {
        BindingSendBufTo(AEndpoint, -1, ADestIp, ADestPort, ABuffer);
        return;
    }
    for (int i = 0; i < FIpLst.size(); ++i)
        BindingSendBufTo(AEndpoint, i, ADestIp, ADestPort, ABuffer);
}

void TFwUpSvr::TurnToUpMode(const QString &AsMac, const QString &AsDevIp, int AiBindingIndex)
{
    // Bad text ends the call without a log line. The check must come before IpValue, which would
    // turn a bad address into 0.
    if (!IsMacStr(AsMac) || !IsDottedIPv4(AsDevIp))
        return;
    const QByteArray datagram = BuildUpModeDatagram(HexStrToBytes(AsMac));
    SendBufTo(epUpMode, IpValue(AsDevIp), FPorts.UpMode, datagram, AiBindingIndex);
}

void TFwUpSvr::RespondBootp(const QByteArray &ABuf, int AiBindingIndex)
{
    // This is the limited broadcast address, which reaches a client that has no address yet. It
    // does not cross routers, so the binding decides which network hears the reply.
    SendBufTo(epBootp, 0xFFFFFFFFu, FPorts.BootpClient, ABuf, AiBindingIndex);
}

// ---- receiving --------------------------------------------------------------------------

int TFwUpSvr::BindingIndexOf(const TPktInfoDatagram &ADgram) const
{
    // A unicast names its address; a broadcast is known by the interface it came in on.
    const int byAddress = int(FIpLst.indexOf(IpText(ADgram.DestIp)));
    // The tests run from the most exact to the least. With interfaces 2, 3, 3 in the table and a
    // datagram on interface 3 whose addresses are not listed, the last test gives index 1, the
    // first of the two. No match gives -1.
    if (byAddress >= 0)
        return byAddress;
    const int bySpecDst = int(FIpLst.indexOf(IpText(ADgram.SpecDst)));
    if (bySpecDst >= 0 && FIfIndexes[size_t(bySpecDst)] == ADgram.IfIndex)
        return bySpecDst;
    const auto it = std::find(FIfIndexes.begin(), FIfIndexes.end(), ADgram.IfIndex);
    return it == FIfIndexes.end() ? -1 : int(it - FIfIndexes.begin());
}

TUdpBinding TFwUpSvr::BindingOf(TEndpoint AEndpoint, const TPktInfoDatagram &ADgram) const
{
    TUdpBinding binding;
    binding.Index = BindingIndexOf(ADgram);
    // Without a binding the address reported by the socket stands in, and Index stays -1, which
    // SendBufTo takes as every binding.
    binding.IP = binding.Index >= 0 ? FIpLst.at(binding.Index) : IpText(ADgram.SpecDst);
    binding.Port = PortOf(AEndpoint);
    binding.PeerIP = IpText(ADgram.PeerIp);
    binding.PeerPort = ADgram.PeerPort;
    return binding;
}

void TFwUpSvr::LogReceived(TEndpoint AEndpoint, const TPktInfoDatagram &ADgram)
{
    const TUdpBinding b = BindingOf(AEndpoint, ADgram);
    DoLog(BytesToHexStr(ADgram.Data, QStringLiteral(" ")), ltRxOk,
          QStringLiteral("[BOOTP] %1:%2 <- %3:%4")
              .arg(b.IP)
              .arg(b.Port)
              .arg(b.PeerIP)
              .arg(b.PeerPort),
          haHex);
}

void TFwUpSvr::OnBootpDatagram(const TPktInfoDatagram &ADgram)
{
    // Logging comes before the check, so datagrams that the parser turns down are seen in the log
    // too.
    LogReceived(epBootp, ADgram);
    TBootpPacket pkt;
    if (!ParseBootpRequest(ADgram.Data, pkt))
        return;
    NotifyBootpPkt(pkt, BindingOf(epBootp, ADgram));
}

void TFwUpSvr::OnTftpDatagram(const TPktInfoDatagram &ADgram)
{
    LogReceived(epTftp, ADgram);
    // Transfers answer from the address of the interface the request came in on: the one it
    // was sent to, or for a broadcast (limited or of the subnet) the interface's own.
    const quint32 local = ADgram.SpecDst != 0 ? ADgram.SpecDst : ADgram.DestIp;
    // The outcome does not come back from this call: it arrives later through the callbacks set in
    // the constructor.
    FTftp->HandleRequest(ADgram.Data, QHostAddress(ADgram.PeerIp), ADgram.PeerPort,
                         QHostAddress(local));
}

// ---- log --------------------------------------------------------------------------------

void TFwUpSvr::DoLog(const QString &AsMsg, TeLineType ALineType, const QString &AsWhois,
                     THexAscType AHat)
{
    // Until CreatLogCtrl has been called, messages are dropped.
    if (!FLogCtrl)
        return;
    // AHat counts only for lines that show traffic; other lines are passed as haUnknow whatever
    // the caller gave.
    FLogCtrl->AddLine(AsMsg, ALineType, AsWhois, IsTrafficLine(ALineType) ? AHat : haUnknow);
}
