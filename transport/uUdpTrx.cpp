#include "transport/uUdpTrx.h"

#include "model/uOrder.h"
#include "model/uParseImpl.h"
#include "base/uGlobals.h"

TUdpTrx::TUdpTrx(QObject *AOwner) : TTrx(AOwner), FUdpSvr(new TUdpSvr(this))
{
    setSSearchWord(CDefSearchWord.toUpper());
    FiSearchPort = CDefSearchPort;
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
    if (!AbActive)
        return FUdpSvr->setActive(false);
    if (!FUdpSvr->Active())
        FUdpSvr->F5Bindings(FiSearchPort);
    return FUdpSvr->Active();
}

void TUdpTrx::Search()
{
    FUdpSvr->SearchDev(TSearchOrder::EncodeToSend(FsSearchWord), FiSearchPort);
}

TRichEditCtrl *TUdpTrx::CreatLogCtrl(TLogSink *ARichEdit)
{
    return FUdpSvr->CreatLogCtrl(ARichEdit);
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
