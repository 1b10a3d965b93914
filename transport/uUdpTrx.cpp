#include "transport/uUdpTrx.h"

#include "base/uGlobals.h"
#include "log/uRichEditCtrl.h"
#include "model/uOrder.h"
#include "model/uParseImpl.h"

TUdpTrx::TUdpTrx(QObject *AOwner, const TTrxSettings &ASettings)
    : TTrx(AOwner, ASettings), FUdpSvr(new TUdpSvr(this))
{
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
    // A search binds first, or rebinds when the addresses or the port changed.
    const bool was = FUdpSvr->Active();
    FUdpSvr->SearchDev(TSearchOrder::EncodeToSend(FsSearchWord), FiSearchPort);
    if (FUdpSvr->Active() != was)
        DoActiveChanged(!was);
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
    TDevice *dev = Devices().GetDevByPeer(ABinding);
    if (dev != nullptr)
        PerformParseOrder(dev, text);
    else
        PerformParseSearch(text, ABinding);
}

void TUdpTrx::LogWarning(const QString &AsMsg)
{
    if (TRichEditCtrl *log = FUdpSvr->LogCtrl())
        log->AddWarn(AsMsg);
}

void TUdpTrx::DoSendStr(TDevice *ADev, const QString &AsStr)
{
    // The recorded index names the binding the module answered on; after the bindings were
    // rebuilt it may name another address, so the address decides. A binding that is gone
    // means: try every binding.
    int index = ADev->BindIndex();
    if (FUdpSvr->Binding(index).IP != ADev->BindIP())
        index = FUdpSvr->IndexOfBindingIp(ADev->BindIP());
    FUdpSvr->SendStrTo(ADev->BindPeerIP(), ADev->BindPeerPort(), AsStr, index);
}
