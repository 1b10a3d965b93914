#include "transport/uUdpTrx.h"

#include "base/uAddressText.h"
#include "base/uGlobals.h"
#include "log/uRichEditCtrl.h"
#include "model/uOrder.h"
#include "model/uParseImpl.h"
#include "transport/uTrxResStr.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTimer>

namespace {

QString PeerKey(const QString &AsIp, quint16 AiPort)
{
    return AsIp + QLatin1Char('|') + QString::number(AiPort);
}

} // namespace

TUdpTrx::TUdpTrx(QObject *AOwner, const TTrxSettings &ASettings)
    : TTrx(AOwner, ASettings), FUdpSvr(new TUdpSvr(this)), FRoundTimer(new QTimer(this))
{
    FRoundTimer->setSingleShot(true);
    connect(FRoundTimer, &QTimer::timeout, this, &TUdpTrx::EndSearchRound);
    setSSearchWord(ASettings.sSearchWord);
    FiSearchPort = CDefSearchPort;
    FUdpSvr->setDebugMode(ASettings.bDebugMode);
    FUdpSvr->setOnUDPRead([this](const QByteArray &ABytes, const TUdpBinding &ABinding) {
        UdpSvrUDPRead(ABytes, ABinding);
    });
}

TUdpTrx::~TUdpTrx()
{
    // The server's handler calls back into this object: no datagram after this point.
    FUdpSvr->setOnUDPRead(nullptr);
}

void TUdpTrx::setSSearchWord(const QString &AsWord)
{
    FsSearchWord = AsWord;
    SetSearchParser(std::make_shared<TMultiOrderParse>(AsWord));
}

TDevice *TUdpTrx::GetCurrentDev()
{
    // The registry's devices die with Clear(); a pointer kept from before must not be handed
    // out, even if a new device happens to live at the same address.
    if (FiCurrentDevClearCount != Devices().ClearCount())
        FCurrentDev = nullptr;
    return FCurrentDev;
}

void TUdpTrx::SetCurrentDev(TDevice *ADev)
{
    FCurrentDev = ADev;
    FiCurrentDevClearCount = Devices().ClearCount();
}

void TUdpTrx::SetDebugMode(bool AbOn)
{
    TTrx::SetDebugMode(AbOn);
    FUdpSvr->setDebugMode(AbOn);
}

QString TUdpTrx::GetDevsCaption()
{
    return TDevices::GetDevsRowCaption(Devices());
}

void TUdpTrx::SetTrxParam(const TTrxParam &AParam)
{
    if (const auto *param = std::get_if<TrUdpTrxParam>(&AParam)) {
        setSSearchWord(param->_sSearchWord);
        setISearchPort(param->_iSearchPort);
    }
}

bool TUdpTrx::GetIsActive()
{
    return FUdpSvr->Active();
}

bool TUdpTrx::SetIsActive(bool AbActive)
{
    const bool was = FUdpSvr->Active();
    if (!AbActive)
        FUdpSvr->setActive(false);
    else if (!was)
        FUdpSvr->F5Bindings(FiSearchPort);
    const bool now = FUdpSvr->Active();
    if (now != was)
        DoActiveChanged(now);
    return now == AbActive;
}

void TUdpTrx::Search()
{
    // A round still open merges into the new one: its modules get this round's time to answer.
    Devices().BeginRound();
    FRoundTimer->start(FSearchRound);
    // A search binds first, or rebinds when the addresses or the port changed.
    const bool was = FUdpSvr->Active();
    FUdpSvr->SearchDev(TSearchOrder::EncodeToSend(FsSearchWord), FiSearchPort);
    if (FUdpSvr->Active() != was)
        DoActiveChanged(!was);
}

void TUdpTrx::HoldSearchRound()
{
    FRoundTimer->stop();
}

bool TUdpTrx::BindSearchPort()
{
    const bool was = FUdpSvr->Active();
    FUdpSvr->F5Bindings(FiSearchPort);
    if (FUdpSvr->Active() != was)
        DoActiveChanged(!was);
    return FUdpSvr->Active();
}

TRichEditCtrl *TUdpTrx::CreatLogCtrl(TLogSink *ARichEdit)
{
    TRichEditCtrl *console = FUdpSvr->CreatLogCtrl(ARichEdit);
    console->setShowStream(Settings().bShowStream);
    return console;
}

void TUdpTrx::UdpSvrUDPRead(const QByteArray &ABytes, const TUdpBinding &ABinding)
{
    const QString text = TUdpSvr::WireToStr(ABytes);
    // Not the module heard first at that address, nor the one heard last: two modules may
    // answer from one address (a duplicate, a stale row), and only the one that was asked
    // something is waiting for a reply.
    TDevice *dev = DevOfReply(ABinding);
    // A search answer is never a command's reply: taken as one, it would fail the order that
    // waits, and a second module on a known address would stay unseen.
    if (dev != nullptr && !IsSearchAnswer(text))
        PerformParseOrder(dev, text);
    else
        PerformParseSearch(text, ABinding);
}

TDevice *TUdpTrx::DevOfReply(const TUdpBinding &ABinding)
{
    if (FiInFlightClearCount != Devices().ClearCount()) {
        FInFlight.clear(); // those devices are gone
        FiInFlightClearCount = Devices().ClearCount();
    }
    return FInFlight.value(PeerKey(ABinding.PeerIP, ABinding.PeerPort), nullptr);
}

bool TUdpTrx::ClaimAddress(TDevice *ADev)
{
    const QString why = Devices().WhyNotAddressable(ADev);
    if (!why.isEmpty()) {
        LogWarning(GetResStr(resNotSentTo).arg(ADev->DsMac(), why));
        return false;
    }
    DevOfReply(TUdpBinding()); // drops what a Clear() left behind
    FInFlight.insert(PeerKey(ADev->BindPeerIP(), ADev->BindPeerPort()), ADev);
    return true;
}

int TUdpTrx::BindingOf(const TDevice *ADev) const
{
    // The recorded index names the binding the module answered on; after the bindings were
    // rebuilt it may name another address, so the address decides. A binding that is gone
    // means: try every binding.
    const int index = ADev->BindIndex();
    if (FUdpSvr->Binding(index).IP == ADev->BindIP())
        return index;
    return FUdpSvr->IndexOfBindingIp(ADev->BindIP());
}

bool TUdpTrx::SendBytesToDev(TDevice *ADev, const QByteArray &ABytes)
{
    if (ADev == nullptr || !ClaimAddress(ADev))
        return false;
    FUdpSvr->SendBufTo(ADev->BindPeerIP(), ADev->BindPeerPort(), ABytes, BindingOf(ADev));
    return true;
}

void TUdpTrx::AddSweptRanges(const TAddressTargets &ATargets)
{
    FSwept.push_back(ATargets);
}

QString TUdpTrx::SubnetFor(const TUdpBinding &ABinding) const
{
    return SubnetOf(ABinding.PeerIP, ABinding.IP);
}

QString TUdpTrx::SubnetOf(const QString &AsPeerIp, const QString &AsLocalIp) const
{
    // Every answer of a search asks this: the usual dotted form is read without QHostAddress.
    quint32 peer = 0;
    if (!DottedIPv4Value(AsPeerIp, peer)) {
        const QHostAddress address(AsPeerIp);
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            return QString();
        peer = address.toIPv4Address();
    }
    // The latest sweep first: its ranges are what the user asked for last.
    for (auto it = FSwept.crbegin(); it != FSwept.crend(); ++it) {
        const QString range = it->RangeOf(peer);
        if (!range.isEmpty())
            return range;
    }
    const TLocalNet &net = LocalNetOf(AsLocalIp);
    if (net.iPrefix >= 0 && (peer & net.Mask) == net.Network)
        return net.sText;
    return QString();
}

const TUdpTrx::TLocalNet &TUdpTrx::LocalNetOf(const QString &AsLocalIp) const
{
    // Looked up once per local address: the interface list costs a system call or more.
    auto it = FLocalNets.constFind(AsLocalIp);
    if (it != FLocalNets.cend())
        return *it;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const int prefix = entry.prefixLength();
            TLocalNet net;
            if (prefix >= 0 && prefix <= 32) {
                net.iPrefix = prefix;
                net.Mask = prefix == 0 ? 0u : ~0u << (32 - prefix);
                net.Network = entry.ip().toIPv4Address() & net.Mask;
                net.sText = QStringLiteral("%1/%2").arg(IPv4Text(net.Network)).arg(prefix);
            }
            FLocalNets.insert(entry.ip().toString(), net);
        }
    it = FLocalNets.constFind(AsLocalIp);
    if (it == FLocalNets.cend())
        it = FLocalNets.insert(AsLocalIp, TLocalNet{});
    return *it;
}

void TUdpTrx::LogWarning(const QString &AsMsg)
{
    if (TRichEditCtrl *log = FUdpSvr->LogCtrl())
        log->AddWarn(AsMsg);
}

void TUdpTrx::DoSendStr(TDevice *ADev, const QString &AsStr)
{
    // The last guard: whatever asked for it, nothing goes to an address two modules answer
    // from, or to a row whose address another module took. The order then times out.
    if (!ClaimAddress(ADev))
        return;
    FUdpSvr->SendStrTo(ADev->BindPeerIP(), ADev->BindPeerPort(), AsStr, BindingOf(ADev));
}
